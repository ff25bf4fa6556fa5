/*
 * Builds the main window in code: the constructor creates the components, links table to data
 * source to grid, and sets the tab order. Each button reaches its command through newButton, which
 * ties a member function to the button's OnClick. FormCreate is only stored here and runs later,
 * once the form is complete.
 */
#include "Unit1.h"

#include <QFont>
#include <QPalette>

#include "schema/contact_table.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Работа с файловыми базами данных"));
    setBackgroundRole(QPalette::Button);  // the system's button face
    setAutoFillBackground(true);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    schema::applyStoredSettings(ClientDataSet1);
    Button1 = newButton(QStringLiteral("Button1"), {8, 160, 75, 25}, QStringLiteral("Сохранить"),
                        &TForm1::Button1Click);
    SaveDialog1 = new TSaveDialog(this, QStringLiteral("SaveDialog1"));
    // The optional owns the grid, though the form is also its Qt parent. Being a member, it is
    // destroyed before the base class deletes remaining children, and leaves the parent's list
    // then, so it is not deleted twice.
    DBGrid1 = &grid_.emplace(this, QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(0, 0, 617, 153);
    Button2 = newButton(QStringLiteral("Button2"), {88, 160, 75, 25}, QStringLiteral("Открыть"),
                        &TForm1::Button2Click);
    DataSource1 = &dataSource_.emplace(this, QStringLiteral("DataSource1"));
    // The data source registers as the table's listener here; while the table is closed it reports
    // no rows or columns.
    DataSource1->SetDataSet(&ClientDataSet1);
    DBGrid1->SetDataSource(DataSource1);
    OpenDialog1 = new TOpenDialog(this, QStringLiteral("OpenDialog1"));
    Button3 = newButton(QStringLiteral("Button3"), {168, 160, 75, 25}, QStringLiteral("Вставить"),
                        &TForm1::Button3Click);
    Button4 = newButton(QStringLiteral("Button4"), {248, 160, 89, 25},
                        QStringLiteral("Редактировать"), &TForm1::Button4Click);
    Button5 = newButton(QStringLiteral("Button5"), {344, 160, 75, 25}, QStringLiteral("Удалить"),
                        &TForm1::Button5Click);
    Button6 = newButton(QStringLiteral("Button6"), {424, 160, 75, 25}, QStringLiteral("Поиск"),
                        &TForm1::Button6Click);
    Button7 = newButton(QStringLiteral("Button7"), {512, 160, 75, 25}, QStringLiteral("Сумма"),
                        &TForm1::Button7Click);

    QWidget* tabOrder[] = {Button1, DBGrid1, Button2, Button3, Button4, Button5, Button6, Button7};
    // Starts at 1 because each step links a widget to its predecessor: eight widgets take seven
    // calls, front to back.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    SetBounds(210, 131, 626, 230);
    OnCreate = [this] { FormCreate(); };
}

TButton* TForm1::newButton(const QString& name, const QRect& bounds, const QString& caption,
                           void (TForm1::*handler)()) {
    auto* button = new TButton(this, name);
    button->setGeometry(bounds);
    button->setText(caption);
    // Capturing this is sound because the button is the form's child and cannot outlive it.
    button->OnClick = [this, handler] { (this->*handler)(); };
    return button;
}

void TForm1::FormCreate() {
    schema::addSumAggregate(ClientDataSet1);
}

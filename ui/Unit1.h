#pragma once
// TForm1: the program's one window, "Работа с файловыми базами данных", and Form1, its one
// instance.
//
// The window owns every component for its whole life: the contact table, the grid and its
// data source, the seven command buttons and the two file dialogs. Its stored settings
// create and place them; FormCreate then completes the table. The members are declared in
// the order the window loads them; the grid and its data source, which watch the table, are
// held as members declared after it, so that they go before it. Button1Click to
// Button7Click are the commands (defined in commands/); any exception they throw goes to the
// error box.

#include <optional>

#include "button.h"
#include "data_source.h"
#include "dataset/client_dataset.h"
#include "db_grid.h"
#include "file_dialogs.h"
#include "form.h"

class TForm1 : public TForm {
    Q_OBJECT
public:
    // Loads the window's stored settings: the components, closed table included.
    explicit TForm1(QWidget* parent = nullptr);

    table::TClientDataSet ClientDataSet1{"ClientDataSet1"};
    TButton* Button1;
    TSaveDialog* SaveDialog1;
    TDBGrid* DBGrid1;
    TButton* Button2;
    TDataSource* DataSource1;
    TOpenDialog* OpenDialog1;
    TButton* Button3;
    TButton* Button4;
    TButton* Button5;
    TButton* Button6;
    TButton* Button7;

    // Save: asks for a file name and saves the table there.
    void Button1Click();
    // Open: asks for a file name, loads the table from it, then makes sure it is open.
    void Button2Click();
    // Insert: adds a sample record and saves the autosave file.
    void Button3Click();
    // Edit: overwrites the current record with sample values and saves the autosave file.
    void Button4Click();
    // Delete: removes the current record and saves the autosave file.
    void Button5Click();
    // Search: makes the first record whose phone is "test2" current.
    void Button6Click();
    // Sum: shows the sum of all IDs.
    void Button7Click();
    // The creation handler: adds the aggregate "Сумма" to the table.
    void FormCreate();

private:
    // What DBGrid1 and DataSource1 point to: created where the window loads them, destroyed
    // before ClientDataSet1, the grid first.
    std::optional<TDataSource> dataSource_;
    std::optional<TDBGrid> grid_;

    TButton* newButton(const QString& name, const QRect& bounds, const QString& caption,
                       void (TForm1::*handler)());
};

// The main window; null before it is created and after it is destroyed.
extern TForm1* Form1;

#pragma once
// A contact table set up as the main window sets it up, on a desktop whose collation is
// English: a table without an LCID orders its names so, whatever the machine's settings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contact_packets.h"
#include "dataset/client_dataset.h"
#include "schema/contact_table.h"
#include "scoped_environment.h"

namespace testing_support {

class ContactTableTest : public ::testing::Test {
protected:
    ContactTableTest() { schema::setUpContactTable(table); }

    void open(const std::vector<ContactRow>& rows) {
        table.SetData(contactPacket(rows));
        table.Open();
    }

    // Names of all rows as the grid sees them, in view order.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (int row = 0; row < table.viewRowCount(); ++row) {
            result.push_back(table.viewValue(row, 1).toString());
        }
        return result;
    }

    std::string currentName() { return table.Fields[1].AsString(); }

    table::Variant total() const { return table.Aggregates[0].Value(); }
    table::Variant sum() const { return table.Aggregates[1].Value(); }

    void insert(const std::string& name, const std::string& phone) {
        table.Insert();
        table.Fields[1].SetValue(name);
        table.Fields[2].SetValue(phone);
        table.Post();
    }

    test_support::ScopedEnvironment desktop =
        test_support::ScopedEnvironment::collationLocale("en_US.UTF-8");
    table::TClientDataSet table{"ClientDataSet1"};
};

}  // namespace testing_support

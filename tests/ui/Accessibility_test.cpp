// What a screen reader is given of each window, through Qt's accessibility
// interfaces (the ones the AT-SPI bridge serves; tests/e2e reads them through
// the real AT-SPI stack).
#include "ui/UnitConfigApp.h"
#include "ui/UnitPrincipal.h"
#include "ui/UnitRecommendation.h"

#include "storage/RecommendationLog.h"
#include "unit/TempFolder.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include <string>

namespace {

// Checks the accessible tree of three windows: the config dialog, the recommendation list with its
// tray menu, and the notice. The tests build each window directly, without showing it, fill it
// through its own setters or the log, and then query Qt for the roles, names, relations and
// values. Queries go through one lookup helper, which records a failure for a missing interface
// but still returns null, so a test that goes on to use the result in several steps asserts on it
// first. The interfaces belong to Qt and are not deleted here.
QAccessibleInterface* Of(QObject* object)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(face, nullptr);
    return face;
}

// A missing interface gives an empty name, so the caller's comparison fails as well instead of the
// test crashing.
QString NameOf(QObject* object)
{
    QAccessibleInterface* face = Of(object);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

TEST(Accessibility, EveryFieldOfTheConfigDialogIsNamedByItsLabelInsideItsGroup)
{
    TForm2 dialog;
    // Edit1 and Edit2 are both named "Username:", so the name alone does not tell them apart; the
    // group does, which is why each row carries the one expected around its field.
    const struct
    {
        QWidget* field;
        const char* name;
        QGroupBox* group;
    } fields[] = {
        {dialog.Edit1, "Username:", dialog.GroupBox3},
        {dialog.Edit6, "Percentage (%):", dialog.GroupBox4},
        {dialog.Edit2, "Username:", dialog.GroupBox1},
        {dialog.Edit3, "Password:", dialog.GroupBox1},
        {dialog.Edit4, "Server:", dialog.GroupBox1},
        {dialog.Edit5, "Database name:", dialog.GroupBox1},
        {dialog.MaskEdit1, "Port:", dialog.GroupBox1},
        {dialog.Edit7, "Web address:", dialog.GroupBox5},
        {dialog.ComboBox1, "Encrypt:", dialog.GroupBox6},
        {dialog.Edit8, "CA file:", dialog.GroupBox6},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        // Labelled by its label, which screen readers read before the field;
        // a combo box is named by its choice on Linux, every other field by
        // the label too.
        QAccessibleInterface* field = Of(f.field);
        ASSERT_NE(field, nullptr);
        QString labelledBy;
        // Each relation pairs the other object with the kind of link. If no static text labels the
        // field, labelledBy stays empty and the comparison below fails.
        for (const auto& [other, relation] : field->relations(QAccessible::Label)) {
            if (other->role() == QAccessible::StaticText) { // the group labels it too
                labelledBy = other->text(QAccessible::Name);
            }
        }
        EXPECT_EQ(labelledBy, f.name);
        if (f.field != dialog.ComboBox1) {
            EXPECT_EQ(NameOf(f.field), f.name);
        }
        // The field is read inside its group, and the group as a group.
        QAccessibleInterface* group = Of(f.group);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->role(), QAccessible::Grouping);
        // indexOfChild gives -1 for anything that is not a direct child, so 0 or more proves the
        // field sits immediately under its group.
        EXPECT_GE(group->indexOfChild(Of(f.field)), 0);
    }
    EXPECT_EQ(Of(dialog.Edit3)->role(), QAccessible::EditableText);
    EXPECT_TRUE(Of(dialog.Edit3)->state().passwordEdit) << "the password is not read out";
    EXPECT_EQ(NameOf(dialog.CheckBox2), "Start with the desktop session");
    EXPECT_EQ(NameOf(dialog.BitBtn1), "OK");
}

TEST(Accessibility, TheListIsATableOfTitledColumnsAndTheTrayMenuReadsViewOptionsExit)
{
    TempFolder folder{true};
    TForm1 list;
    list.SetGridHeaders();
    // Both records are appended before the refresh, which has to bring them into the table in this
    // order.
    AppendRecommendation(12, 34, 0.5, "carol", "carol@example.net");
    AppendRecommendation(12, 56, 1.0, "dave", "dave@example.net");
    list.RefreshRecommendedList();

    QAccessibleInterface* grid = Of(list.StringGrid1);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->role(), QAccessible::Table);
    EXPECT_EQ(grid->text(QAccessible::Name), "Recommended bugs");
    QAccessibleTableInterface* table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    // Titles are not counted as a row: two records give two rows, and the titles are read as
    // column descriptions.
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->columnCount(), 7);
    EXPECT_EQ(table->columnDescription(1), "Bug Recomm");
    // Rows and columns count from 0, so (1, 1) is the recommended bug of the second record, 56,
    // and (0, 3) below is the first record's handler.
    QAccessibleInterface* cell = table->cellAt(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), "56");
    EXPECT_EQ(table->cellAt(0, 3)->text(QAccessible::Name), "carol");

    QAccessibleInterface* menu = Of(list.PopupMenu1);
    ASSERT_NE(menu, nullptr);
    // Fatal on a mismatch because the loop dereferences children 0 to 2. A separator would count
    // as a child too.
    ASSERT_EQ(menu->childCount(), 3);
    const char* items[] = {"View", "Options", "Exit"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(menu->child(i)->role(), QAccessible::MenuItem);
        EXPECT_EQ(menu->child(i)->text(QAccessible::Name), items[i]);
    }
}

TEST(Accessibility, TheNoticeReadsAsItsSentenceAndItsFieldsAreNamed)
{
    TRecommendation notice;
    notice.SetHandlerName("carol");
    notice.SetHandlerEmail("carol@example.net");
    notice.SetOwnBugId("12");
    notice.SetRecommendedBugId("34");
    notice.SetPercentText("50%");
    notice.SetSummary("Crash on export");

    QAccessibleInterface* window = Of(&notice);
    ASSERT_NE(window, nullptr);
    // The window's name is the whole sentence with the values set above filled in, while the bug's
    // summary is kept apart as the description.
    EXPECT_EQ(window->text(QAccessible::Name),
              "Bug 34 is being recommended to you because it is 50% similar to bug 12 assigned "
              "to you. Be in touch with carol (carol@example.net) in order to have your bug "
              "solved faster!");
    EXPECT_EQ(window->text(QAccessible::Description), "Crash on export");
    EXPECT_EQ(NameOf(notice.Edit1), "Recommended bug");
    // For a line edit the name is its label and the value its content, so the two are checked
    // separately.
    EXPECT_EQ(Of(notice.Edit1)->text(QAccessible::Value), "34");
    EXPECT_EQ(NameOf(notice.Edit4), "Similarity");
    EXPECT_EQ(NameOf(notice.Edit5), "Your bug");
    EXPECT_EQ(NameOf(notice.BitBtn1), "OK");
}

} // namespace

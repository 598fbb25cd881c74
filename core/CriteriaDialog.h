#pragma once
// What the filter dialogs share: a fixed-size modal window, centred on the screen, with one tab page
// "条件设置" of criteria rows and option frames, and the buttons "确认" (Enter) and "取消" (Esc).
//
// A dialog describes its rows in a table. Each row is a check box that enables its inputs: an optional
// comparison list (">", "=", "<", "<=", ">="), and a box or a pick list. The rules live here once:
// - a ticked row gets "=" when its comparison has none, "0" in an empty number or key box, today's date in an
//   empty date box, and the row's first choice in a pick list that has none; an unticked row's inputs are
//   disabled on the window's background and keep their contents;
// - a number, key or date box is checked when the focus leaves it (empty becomes "0" or today's date) and
//   keeps the focus while its check fails; leaving it for "取消" checks nothing, so Cancel always closes;
// - "确认" checks every ticked box again (Enter confirms without leaving the box), then writes the filter;
// - "取消", Esc and the close box write nothing;
// - the window opens with the focus on its first check box; Tab goes row by row, then through the option
//   frames, then to the buttons;
// - a ticked row with a column gives its condition: the text contained (ContainsText), the typed number, key or
//   date compared, or the chosen list entry's ID; a station row gives one only for a station other than the
//   lowest, which stands for all stations.
// A dialog builds its condition from the rows' conditions and its own option frames (BuildFilterSQL) and says
// how it is written (WriteFilter).
#include "Sql.h"
#include <QDialog>
#include <QPointer>
#include <vector>

class ListWindow;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class CriteriaDialog : public QDialog {
    Q_OBJECT
public:
    // What a row's input holds.
    enum class Input {
        Text,     // text contained in a column ("contains": see SqlLike.h)
        Number,   // a number (the number check; a fraction is allowed)
        Key,      // a whole number naming a row (account, ID): a fraction is refused
        Date,     // a date, with the picker button btnPickDate beside the box
        List,     // a pick list
    };
    // One row, given by its check box chk<name> and caption, then field by field:
    //   Criterion(&chkID, "ID", "单据编号").keyBox(&txtID).comparedBy(2).rightAligned().column("Sale.ID")
    struct Criterion {
        Criterion(QCheckBox** chk, const char* name, const QString& caption) : chk(chk), name(name), caption(caption) {}
        // The box txt<name> and what it holds.
        Criterion& textBox(QLineEdit** b) { return withBox(Input::Text, b); }
        Criterion& numberBox(QLineEdit** b) { return withBox(Input::Number, b); }
        Criterion& keyBox(QLineEdit** b) { return withBox(Input::Key, b); }
        Criterion& dateBox(QLineEdit** b) { return withBox(Input::Date, b); }
        // The pick list cmb<name>, filled from rows (columns Name and ID) by LoadLists unless rows is empty;
        // firstChoice is chosen when the row is ticked with nothing chosen (-1: it stays empty).
        Criterion& pickList(QComboBox** l, const Sql& rows = Sql(), int firstChoice = -1)
        {
            input = Input::List;
            list = l;
            listRows = rows;
            this->firstChoice = firstChoice;
            return *this;
        }
        // The list of the active stations: hidden with its check box, station 1 chosen.
        Criterion& stationList(QComboBox** l)
        {
            input = Input::List;
            list = l;
            stations = true;
            return *this;
        }
        // Compared through the comparison list cmbOperator(i).
        Criterion& comparedBy(int i) { op = i; return *this; }
        // A number box: right-aligned, at most 20 characters.
        Criterion& rightAligned() { numberAlign = true; return *this; }
        // The column (or expression) its condition names; a row without one gives no condition.
        Criterion& column(const QString& expression) { columnName = expression; return *this; }

        QCheckBox** chk;
        const char* name;
        QString caption;
        Input input = Input::Text;
        QLineEdit** box = nullptr;     // every input but a list
        QComboBox** list = nullptr;    // a pick list
        Sql listRows;
        bool stations = false;
        int op = -1;
        int firstChoice = -1;
        bool numberAlign = false;
        QString columnName;

    private:
        Criterion& withBox(Input kind, QLineEdit** b)
        {
            input = kind;
            box = b;
            return *this;
        }
    };

    // The comparisons of the operator lists, in their order.
    static const QStringList& Comparisons();

    QTabWidget* tabMain = nullptr;
    QPushButton* btnPickDate = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // The condition of the ticked criteria; empty when nothing applies.
    virtual Sql BuildFilterSQL() const = 0;

public slots:
    // Enabled state, background and first-tick defaults of every row from its check box.
    void RefreshControl();
    // Checks every ticked box again, then writes the filter and closes; false (the dialog stays, the focus in
    // the failing box) when a box fails.
    bool btnOk_Click();
    void btnCancel_Click();
    // The date picker; a picker closed without a choice leaves the box as it was.
    void btnPickDate_Click();
    // The leave check of one box (see above). False (after the check's message) when it fails.
    bool ValidateBox(QLineEdit* box);

protected:
    CriteriaDialog(const QString& objectName, const QString& caption, ListWindow* target, QWidget* parent);

    // The tab page the rows and frames go on.
    QWidget* page() const { return mPage; }
    // Creates the rows of the table, in its order, into a grid for the page; comparison lists are created
    // as cmbOperator(i) into operators (which must hold as many as the rows use).
    QGridLayout* buildRows(const std::vector<Criterion>& table, QComboBox** operators, int operatorCount);
    // A frame of option buttons named <name>(i), the first one chosen.
    QGroupBox* optionFrame(const char* frameName, const QString& title, const char* name, const QStringList& captions,
                           QRadioButton** options, Qt::Orientation orientation);
    // Lays the page under the tab and the buttons below, fixes the size and the keyboard order.
    void finish(QLayout* pageLayout);

    // Fills the rows' pick lists and station lists from the database.
    void LoadLists();
    // The condition of every ticked row that has a column, in the table's order, station rows apart; each
    // begins with a blank (" Account>=?").
    struct RowCondition {
        const Criterion* row;
        Sql condition;
    };
    std::vector<RowCondition> RowConditions() const;
    QList<Sql> StandardConditions() const;
    // The station row's condition (" <column>=?"): only when it is ticked and its station is not the lowest.
    Sql StationCondition() const;
    // The parts joined by " AND " (each part keeps its own leading blank).
    static Sql JoinedByAnd(const QList<Sql>& parts);

    // The comparison chosen in a list ("=" when none).
    static QString comparison(const QComboBox* op);
    // The row of a box or a list.
    const Criterion* rowOf(const QWidget* control) const;
    ListWindow* target() const { return mTarget; }
    // Writes the condition into the target (only called with a target).
    virtual void WriteFilter(ListWindow* target, const Sql& condition) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    QWidget* mPage = nullptr;
    std::vector<Criterion> mRows;
    std::vector<QComboBox*> mOperators;   // per row, nullptr for none
    QPointer<ListWindow> mTarget;
    bool mRefocusing = false;   // a leave check failed and the box is taking the focus back
};

// Writes a condition the way the customer and stock lists keep theirs: " WHERE <c>" over an empty filter,
// "<filter> AND <c>" to narrow one; a new search replaces the filter (the empty text when c is empty).
void WriteWhereFilter(Sql& filter, const Sql& condition, bool newSearch);

/*
 * Builds and runs the shared filter dialogs. A subclass passes its Criterion table to buildRows,
 * adds option frames with optionFrame, then calls finish, which lays out the page and buttons,
 * sets the Tab chain and runs RefreshControl once. buildRows copies each row into mRows and its
 * comparison list into mOperators at the same index, and every later pass walks both in step.
 * Number, key and date boxes are watched by eventFilter; a failed leave check sets mRefocusing
 * until the box has the focus back, so the 确认 click that caused the leave does nothing. 确认 turns
 * the ticked rows into Sql conditions with bound values, and the subclass's BuildFilterSQL and
 * WriteFilter use them.
 */
#include "CriteriaDialog.h"

#include "ButtonRow.h"
#include "Focus.h"
#include "InputCheck.h"
#include "ListWindow.h"
#include "PickList.h"
#include "SqlLike.h"
#include "frmPickDate.h"
#include "mDatabase.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
template <class W> W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// Only these inputs get a leave check and a default value when ticked; text boxes and pick lists
// get neither.
bool checked(CriteriaDialog::Input input)
{
    using I = CriteriaDialog::Input;
    return input == I::Number || input == I::Key || input == I::Date;
}

// Criterion points at the dialog's own member pointer, so this is nullptr for a row that has no
// box.
QLineEdit* boxOf(const CriteriaDialog::Criterion& c) { return c.box ? *c.box : nullptr; }

QComboBox* listOf(const CriteriaDialog::Criterion& c) { return c.list ? *c.list : nullptr; }

// Enables an input on white, or disables it on the dialog's background.
void paintInput(QWidget* w, bool on, const QColor& off)
{
    // Every palette group gets the colour, so the box shows white or the window background whether
    // the dialog is active, inactive or the box disabled.
    w->setEnabled(on);
    QPalette p = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, on ? QColor(Qt::white) : off);
    w->setPalette(p);
}
}  // namespace

const QStringList& CriteriaDialog::Comparisons()
{
    static const QStringList ops{QStringLiteral(">"), QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
                                 QStringLiteral(">=")};
    return ops;
}

QString CriteriaDialog::comparison(const QComboBox* op)
{
    const int i = op ? op->currentIndex() : -1;
    // No list, or a list with nothing chosen (index -1), counts as index 1, "="; an index past the
    // end also gives "=". For example, index 3 gives "<=".
    return Comparisons().value(i < 0 ? 1 : i, QStringLiteral("="));
}

CriteriaDialog::CriteriaDialog(const QString& objectName, const QString& caption, ListWindow* target, QWidget* parent)
    : QDialog(parent), mTarget(target)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    tabMain = named(new QTabWidget(this), QStringLiteral("tabMain"));
    mPage = new QWidget(tabMain);
    tabMain->addTab(mPage, QStringLiteral("条件设置"));
}

QGridLayout* CriteriaDialog::buildRows(const std::vector<Criterion>& table, QComboBox** operators, int operatorCount)
{
    for (int i = 0; i < operatorCount; ++i) {
        // The lists exist before any row, so a row's comparedBy index can pick its list; they
        // start with no choice, and RefreshControl sets "=" when the row is ticked.
        operators[i] = named(new QComboBox(mPage), QStringLiteral("cmbOperator(%1)").arg(i));
        operators[i]->addItems(Comparisons());
        operators[i]->setCurrentIndex(-1);
    }
    auto* grid = new QGridLayout;
    int r = 0;
    for (const Criterion& c : table) {
        auto* chk = named(new QCheckBox(c.caption, mPage), QStringLiteral("chk") + QLatin1String(c.name));
        *c.chk = chk;
        // An index outside 0..operatorCount-1, including the default -1, leaves the row without a
        // comparison column.
        QComboBox* op = c.op >= 0 && c.op < operatorCount ? operators[c.op] : nullptr;
        QWidget* input = nullptr;
        if (c.input == Input::List) {
            auto* list = named(new QComboBox(mPage), QStringLiteral("cmb") + QLatin1String(c.name));
            *c.list = list;
            input = list;
        } else {
            auto* box = named(new QLineEdit(mPage), QStringLiteral("txt") + QLatin1String(c.name));
            if (c.numberAlign) {
                box->setAlignment(Qt::AlignRight);
                box->setMaxLength(20);
            }
            *c.box = box;
            // Only checked inputs get the leave check through eventFilter.
            if (checked(c.input)) box->installEventFilter(this);
            input = box;
        }
        QWidget* pick = nullptr;
        // Only the first date row gets the picker button; btnPickDate_Click also fills only that
        // first date box.
        if (c.input == Input::Date && !btnPickDate) {
            btnPickDate = named(new QPushButton(QStringLiteral("..."), mPage), QStringLiteral("btnPickDate"));
            btnPickDate->setAutoDefault(false);
            btnPickDate->setFixedWidth(btnPickDate->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 12);
            connect(btnPickDate, &QPushButton::clicked, this, &CriteriaDialog::btnPickDate_Click);
            pick = btnPickDate;
        }
        grid->addWidget(chk, r, 0);
        if (op) grid->addWidget(op, r, 1);
        const int from = op ? 2 : 1;
        // The input spans the columns between the comparison and the picker. For example, with
        // both it starts at 2 and spans 1; with neither it starts at 1 and spans 3.
        grid->addWidget(input, r, from, 1, (pick ? 3 : 4) - from);
        if (pick) grid->addWidget(pick, r, 3);
        ++r;
        connect(chk, &QCheckBox::toggled, this, &CriteriaDialog::RefreshControl);
        // mRows and mOperators grow together, so index i pairs a row with its comparison list
        // (nullptr for none).
        mRows.push_back(c);
        mOperators.push_back(op);
    }
    grid->setColumnMinimumWidth(2, 160);
    return grid;
}

QGroupBox* CriteriaDialog::optionFrame(const char* frameName, const QString& title, const char* name,
                                       const QStringList& captions, QRadioButton** options, Qt::Orientation orientation)
{
    auto* frame = named(new QGroupBox(title, mPage), QLatin1String(frameName));
    QBoxLayout* lay = orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(frame))
                                                    : static_cast<QBoxLayout*>(new QVBoxLayout(frame));
    for (int i = 0; i < captions.size(); ++i) {
        options[i] = named(new QRadioButton(captions[i], frame), QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i));
        lay->addWidget(options[i]);
    }
    // The frame needs at least one caption, as the first button is chosen here.
    options[0]->setChecked(true);
    return frame;
}

void CriteriaDialog::finish(QLayout* pageLayout)
{
    mPage->setLayout(pageLayout);
    btnOk = named(new QPushButton(QStringLiteral("确认"), this), QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = named(new QPushButton(QStringLiteral("取消"), this), QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabMain);
    lay->addWidget(OkCancelRow(this, btnOk, btnCancel));
    lay->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOk_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, &CriteriaDialog::btnCancel_Click);

    // Row by row (check box, comparison, input, picker), then the option frames as created, then the buttons.
    QWidget* previous = nullptr;
    // Null widgets are skipped, so a row without a comparison list goes from its check box
    // straight to its input.
    const auto chain = [&previous](QWidget* w) {
        if (!w) return;
        if (previous) setTabOrder(previous, w);
        previous = w;
    };
    for (size_t i = 0; i < mRows.size(); ++i) {
        const Criterion& c = mRows[i];
        chain(*c.chk);
        chain(mOperators[i]);
        chain(c.input == Input::List ? static_cast<QWidget*>(listOf(c)) : boxOf(c));
        if (c.input == Input::Date) chain(btnPickDate);
    }
    for (QRadioButton* r : mPage->findChildren<QRadioButton*>()) chain(r);
    PrepareKeyboard(this);
    // The defaults and disabled states are applied before the dialog is first shown.
    RefreshControl();
}

const CriteriaDialog::Criterion* CriteriaDialog::rowOf(const QWidget* control) const
{
    for (const Criterion& c : mRows)
        if (boxOf(c) == control || listOf(c) == control) return &c;
    return nullptr;
}

void CriteriaDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The dialog centres on its own screen, or on the primary screen when it has none yet.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void CriteriaDialog::RefreshControl()
{
    const QColor off = palette().color(QPalette::Window);
    for (size_t i = 0; i < mRows.size(); ++i) {
        const Criterion& c = mRows[i];
        const bool on = (*c.chk)->isChecked();
        if (QComboBox* op = mOperators[i]) {
            op->setEnabled(on);
            // Index 1 of Comparisons is "=".
            if (on && op->currentIndex() < 0) op->setCurrentIndex(1);   // "="
        }
        if (QComboBox* list = listOf(c)) {
            list->setEnabled(on);
            // A firstChoice of -1 leaves the list empty.
            if (on && list->currentIndex() < 0 && c.firstChoice >= 0) list->setCurrentIndex(c.firstChoice);
            continue;
        }
        QLineEdit* box = boxOf(c);
        paintInput(box, on, off);
        // Only an empty box is filled, and only on ticking; unticking keeps whatever was typed.
        if (on && checked(c.input) && box->text().trimmed().isEmpty())
            box->setText(c.input == Input::Date ? DateToText(QDate::currentDate()) : QStringLiteral("0"));
        if (c.input == Input::Date && btnPickDate) btnPickDate->setEnabled(on);
    }
}

bool CriteriaDialog::ValidateBox(QLineEdit* box)
{
    const Criterion* c = rowOf(box);
    // Text boxes, lists and widgets that belong to no row pass without a check.
    if (!c || !checked(c->input)) return true;
    const QString text = box->text().trimmed();
    if (text.isEmpty()) {
        // An empty box passes silently after getting its default, as RefreshControl gives it.
        box->setText(c->input == Input::Date ? DateToText(QDate::currentDate()) : QStringLiteral("0"));
        return true;
    }
    switch (c->input) {
    case Input::Key: return CheckKey(text);
    case Input::Date: return CheckInput(text, 2);
    default: return CheckInput(text, 1);
    }
}

bool CriteriaDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The way out through Cancel does not leave the box either.
    auto* box = qobject_cast<QLineEdit*>(watched);
    // Leaving the box for 取消 skips the check, so Cancel can always close the dialog.
    if (box && LeavesBox(box, event) && QApplication::focusWidget() != btnCancel && !ValidateBox(box)) {
        mRefocusing = true;
        // The flag stays set until TakeFocusBack calls back, which covers the 确认 click that took
        // the focus away.
        TakeFocusBack(box, [this] { mRefocusing = false; });
    }
    return QDialog::eventFilter(watched, event);
}

void CriteriaDialog::btnPickDate_Click()
{
    for (const Criterion& c : mRows) {
        if (c.input != Input::Date) continue;
        // The picker fills the first date row only, then the loop stops; a cancelled picker gives
        // an invalid date and the box stays as it was.
        const QDate d = PickDate();
        if (d.isValid()) boxOf(c)->setText(DateToText(d));
        return;
    }
}

bool CriteriaDialog::btnOk_Click()
{
    if (mRefocusing) return false;   // the click that left a box whose check has just failed
    for (const Criterion& c : mRows) {
        QLineEdit* box = boxOf(c);
        // Unticked rows are skipped, so their boxes may keep text that would fail the check.
        if (!box || !(*c.chk)->isChecked() || !checked(c.input)) continue;
        if (!ValidateBox(box)) {
            box->setFocus();
            return false;
        }
    }
    // mTarget is a QPointer: when the list window has gone, nothing is written, but the dialog is
    // still accepted.
    if (mTarget) WriteFilter(mTarget, BuildFilterSQL());
    accept();
    return true;
}

void CriteriaDialog::btnCancel_Click() { reject(); }

void CriteriaDialog::LoadLists()
{
    for (const Criterion& c : mRows) {
        if (c.stations) {
            // Station lists start on the entry whose data is 1.
            FillStationList(*c.list, {*c.chk});
            (*c.list)->setCurrentIndex((*c.list)->findData(1));
        } else if (!c.listRows.isEmpty()) {
            FillPickList(*c.list, c.listRows);
            (*c.list)->setCurrentIndex(-1);
        }
    }
}

std::vector<CriteriaDialog::RowCondition> CriteriaDialog::RowConditions() const
{
    std::vector<RowCondition> out;
    for (size_t i = 0; i < mRows.size(); ++i) {
        const Criterion& c = mRows[i];
        // Station rows are left to StationCondition, and rows without a column or unticked rows
        // give nothing.
        if (c.columnName.isEmpty() || c.stations || !(*c.chk)->isChecked()) continue;
        // For example, column "Sale.ID" with "<=" gives " Sale.ID<=?", and the typed value is
        // bound to the placeholder.
        const QString compared = QLatin1Char(' ') + c.columnName + comparison(mOperators[i]) + QLatin1Char('?');
        switch (c.input) {
        case Input::Text: out.push_back({&c, ContainsText(c.columnName, boxOf(c)->text().trimmed())}); break;
        case Input::Number:
        // Number and key rows both bind NumberQueryValue of the box text.
        case Input::Key: out.push_back({&c, Sql(compared, {NumberQueryValue(boxOf(c)->text())})}); break;
        case Input::Date: {
            // A text that is no date (the box's check refuses it) goes as typed, for the database to refuse.
            const QDate d = ParseInputDate(boxOf(c)->text());
            out.push_back({&c, Sql(compared, {d.isValid() ? QVariant(d) : QVariant(boxOf(c)->text())})});
            break;
        }
        case Input::List:
            // A pick list row always compares with "=", whatever comparison list it names.
            out.push_back({&c, Sql(QLatin1Char(' ') + c.columnName + QStringLiteral("=?"), {ChosenID(listOf(c))})});
            break;
        }
    }
    return out;
}

QList<Sql> CriteriaDialog::StandardConditions() const
{
    QList<Sql> parts;
    for (const RowCondition& r : RowConditions()) parts << r.condition;
    return parts;
}

Sql CriteriaDialog::StationCondition() const
{
    for (const Criterion& c : mRows) {
        if (!c.stations || c.columnName.isEmpty() || !(*c.chk)->isChecked() || listOf(c)->currentIndex() < 0) continue;
        const qint64 station = ChosenID(listOf(c));
        // The lowest station ID stands for all stations and gives no condition; it is read from
        // the database on each call.
        if (station != GetMinValue(QStringLiteral("Station"), QStringLiteral("ID")))
            return Sql(QLatin1Char(' ') + c.columnName + QStringLiteral("=?"), {station});
    }
    return Sql();
}

Sql CriteriaDialog::JoinedByAnd(const QList<Sql>& parts)
{
    Sql out;
    for (const Sql& p : parts) {
        // Parts keep their leading blank, so " A=?" and " B=?" join as " A=? AND  B=?".
        if (!out.isEmpty()) out += " AND ";
        out += p;
    }
    return out;
}

void WriteWhereFilter(Sql& filter, const Sql& condition, bool newSearch)
{
    // A new search with an empty condition clears the filter; an empty condition without a new
    // search leaves the filter as it was. For example, the filter " WHERE A=?" narrowed by " B=?"
    // becomes " WHERE A=? AND  B=?".
    if (newSearch)
        filter = condition.isEmpty() ? Sql() : Sql(" WHERE ") + condition;
    else if (!condition.isEmpty())
        filter = filter.text().trimmed().isEmpty() ? Sql(" WHERE ") + condition : filter + " AND " + condition;
}

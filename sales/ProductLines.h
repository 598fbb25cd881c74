#pragma once
// The product lines of a document form (the sale form, the stock document editor): the lines grid's six
// columns (code, name, unit, price, quantity, money) over its array of seven, the product drop-down, the
// check of each typed or picked cell, the filling of a line from a product code, the line money, its "￥"
// display, and the line totals. The form keeps its own totals boxes and what else its lines mean.
#include "core/Currency.h"
#include <QMetaObject>
#include <QString>
#include <functional>
#include <vector>

class LinesGrid;

class ProductLines {
public:
    enum Column { ColCode = 0, ColName, ColUnit, ColPrice, ColQuantity, ColMoney };
    static constexpr int ArrayColumns = 7;
    static constexpr int ShownColumns = 6;

    // The whole-number range a stored line quantity has, and the message for a quantity beyond it.
    struct QuantityRange {
        qint64 min;
        qint64 max;
        QString message;
    };

    // Takes over the grid's cells: each typed or picked cell is checked (BeforeColUpdate), an accepted one sets
    // its row's money (AfterColUpdate) and then runs changed (the form's totals), and the money cells show
    // FormatText.
    ProductLines(LinesGrid* grid, QuantityRange range, std::function<void()> changed);
    ~ProductLines();
    ProductLines(const ProductLines&) = delete;
    ProductLines& operator=(const ProductLines&) = delete;

    // Sizes the array (rows x 7, empty) and lays out the grid: headings, the locked columns 1, 2 and 5 on the
    // tool-tip colour, price and money right-aligned, the money marked for its shown text (FormatText), and the
    // drop-down of the active products read now.
    void SetUp(int rows);

    // Fills row from the active product with this code: name, unit, price, quantity 1, money = price. A code of
    // blanks empties columns 1 to 5 and gives true. False (nothing changed) when no active product has the
    // code; a code that is not a whole number is refused without a query.
    bool FillProductInfoByID(int row, const QString& code);
    // The check of a cell before it is accepted, with its message when refused: a code that names no active
    // product, a price or quantity that is not a number or is 0 (or beyond the range). An empty code
    // empties the row and is accepted.
    bool BeforeColUpdate(int row, int col, const QString& text);
    // After a cell was accepted: a row with a code gets money = quantity x price (unrounded).
    void AfterColUpdate(int row);
    // The shown text of a money cell: "0" when not above 0, else "￥##,###,###.00" (￥.50, ￥1,234.50).
    static QString FormatMoney(const QString& value);
    static QString FormatText(int col, const QString& value) { return col == ColMoney ? FormatMoney(value) : value; }

    // A row whose code is not blank.
    struct Line {
        int row = 0;
        qint64 productId = 0;
        Currency price;
        Currency quantity;        // as typed
        qint64 wholeQuantity = 0; // stored: the quantity as a whole number, halves to even
        Currency money;
    };
    std::vector<Line> Lines() const;

    struct Totals {
        bool anyLine = false;
        qint64 quantity = 0;      // sum of the whole quantities
        Currency money;
    };
    Totals Sum() const;

    // Whole number of a quantity, halves to even.
    static qint64 WholeQuantity(const Currency& quantity) { return quantity.roundHalfEven(); }

    LinesGrid* grid() const { return mGrid; }

private:
    LinesGrid* mGrid;
    QuantityRange mRange;
    QMetaObject::Connection mAfterUpdate;
};

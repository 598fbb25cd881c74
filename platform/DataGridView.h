#pragma once
// The table a grid shows its rows in, and the footer row under it.
#include <QTableView>
#include <QWidget>

class DataGrid;

// The table: the space below the last row is ruled like empty rows, with the table's grid pen.
class DataGridView : public QTableView {
public:
    explicit DataGridView(QWidget* parent);
    bool emptyRows = true;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// The footer row, drawn cell by cell under the columns as the heading places them.
class DataGridFooter : public QWidget {
public:
    DataGridFooter(DataGrid* grid, QTableView* view);

    int offset() const;
    QRect cellRect(int col) const;   // in the footer's coordinates; empty when not shown
    // A cell's text keeps this far from its one-pixel frame on either side.
    static constexpr int kTextInset = 3;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DataGrid* mGrid;
    QTableView* mView;
};

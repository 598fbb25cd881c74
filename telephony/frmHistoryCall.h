#pragma once
// The call log: every logged call with the name and address of each customer whose telephone number is the
// caller's number. Sorts by any column, narrows with the customer filter, prints, deletes one call or all.
#include "core/ListWindow.h"

class frmHistoryCall : public ListWindow {
    Q_OBJECT
public:
    explicit frmHistoryCall(QWidget* parent = nullptr);
    // The one call log of the run, created on first use.
    static frmHistoryCall* instance();

public slots:
    // Reads the whole log in call order, without the kept filter and without a sort arrow; the kept filter
    // and sort direction apply again from the next refresh on.
    void Form_Load() override;
    void DeleteData() override;
    void DeleteAll() override;
    void ShowFilter() override;

protected:
    void SetQueryParts() override;
    void printFailed(bool preview) override;
};

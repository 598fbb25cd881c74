#pragma once
// The product editor: a new product or service, or an edit of one, with its bottle link.
#include "MasterEditor.h"

class QCheckBox;

class frmProduct : public MasterEditor {
    Q_OBJECT
public:
    explicit frmProduct(QWidget* parent = nullptr);

    QLineEdit* txtName = nullptr;
    QLineEdit* txtUnit = nullptr;
    QLineEdit* txtPrice = nullptr;
    QCheckBox* chkIsContainer = nullptr;
    QComboBox* cmbContainer = nullptr;
    QCheckBox* chkDisable = nullptr;
    QCheckBox* chkIsDefault = nullptr;

    bool Form_Load() override;

public slots:
    bool btnSave_Click() override;
    void chkIsContainer_Click();

private:
    void RefreshSaveButton();
    void ClearInput();
    // The link a save writes: 0 for a bottle or with no choice, else the chosen bottle when it is still an
    // active bottle (and not this product itself).
    qint64 chosenLink() const;
    bool mLoading = false;
};

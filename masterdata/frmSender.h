#pragma once
// The delivery-staff editor: name, telephone, carrying fee, remarks and the disabled flag.
#include "MasterEditor.h"

class QCheckBox;

class frmSender : public MasterEditor {
    Q_OBJECT
public:
    explicit frmSender(QWidget* parent = nullptr);

    QLineEdit* txtName = nullptr;
    QLineEdit* txtPhone = nullptr;
    QLineEdit* txtPrice = nullptr;
    QComboBox* cmbStation = nullptr;
    QLabel* lblStation = nullptr;
    QCheckBox* chkDisable = nullptr;

    bool Form_Load() override;

public slots:
    bool btnSave_Click() override;

private:
    void ClearInput();
};

#pragma once
// The operator editor: name, initial password, remarks, the eight rights and the disabled flag.
// The administrator (the operator with the lowest ID) keeps his rights and status whatever is saved.
#include "MasterEditor.h"

class QCheckBox;
class QListWidget;

class frmUser : public MasterEditor {
    Q_OBJECT
public:
    explicit frmUser(QWidget* parent = nullptr);

    QLineEdit* txtName = nullptr;
    QLineEdit* txtPassword = nullptr;
    QListWidget* lsbRole = nullptr;
    QComboBox* cmbStation = nullptr;
    QLabel* lblStation = nullptr;
    QCheckBox* chkDisable = nullptr;

    bool Form_Load() override;

    // The rights list as eight characters '1'/'0', and back (missing positions unticked).
    QString GetRoleString() const;
    void SetRoleString(const QString& roles);

public slots:
    bool btnSave_Click() override;

private:
    void ClearInput();
    Qt::CheckState mPressedState = Qt::Unchecked;
};

#pragma once
#include <QDate>

// SysUser.ID of the operator who logged in; set once after the login.
extern short gCurrentUserID;
// Result of the date picker; a null date until the picker first sets it.
extern QDate gPickedDate;
// Result of the customer picker; 0 when nothing was picked.
extern long gSelCustomerID;
// True once the operator lacks the sales right: the sales ledger may then be closed.
extern bool gSaleAdminClosable;

/*
 * Defines the shared globals with their start values: no user, a null date, no customer, ledger
 * not closable.
 */
#include "Globals.h"

short gCurrentUserID = 0;
QDate gPickedDate;
long gSelCustomerID = 0;
bool gSaleAdminClosable = false;

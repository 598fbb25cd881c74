#pragma once
// Puts the system back into service from scratch: after two confirmations, empties the business tables
// (delivery staff, products, customers, orders and stock documents with their lines) in one transaction and
// ends the program. Operators, settings, stations and the call log stay. On any failure nothing is emptied
// and the program runs on. Needs the system-administration right.
void ResetSystem();

#pragma once
// Pick lists over a table's active rows: each entry shows the row's Name and is bound to its ID.
#include "Sql.h"
#include <initializer_list>

class QComboBox;
class QWidget;

// Fills list with the rows of sql (columns Name and ID), replacing what it held; the first entry is chosen,
// as a list that gets its first entry chooses it.
void FillPickList(QComboBox* list, const Sql& sql);

// The active stations ("select * from Station WHERE Status='1' order by ID"). The operator never chooses a
// station: the list is hidden, together with the given widgets (its label or check box).
void FillStationList(QComboBox* list, std::initializer_list<QWidget*> hiddenWith);

// The bound ID of the chosen entry; 0 when none is chosen.
qint64 ChosenID(const QComboBox* list);

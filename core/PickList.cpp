/*
 * Fills combo boxes from query rows, each entry showing Name with ID as its data, and reads the
 * chosen ID back.
 */
#include "PickList.h"

#include "mDatabase.h"
#include <QComboBox>

void FillPickList(QComboBox* list, const Sql& sql)
{
    list->clear();
    // When the query fails to open, the list is left empty.
    if (RecordSetPtr rs = OpenRecordset(sql))
        for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
            list->addItem(rs->text(QStringLiteral("Name")), rs->toInt(QStringLiteral("ID")));
}

void FillStationList(QComboBox* list, std::initializer_list<QWidget*> hiddenWith)
{
    FillPickList(list, Sql("select * from Station WHERE Status='1' order by ID"));
    list->hide();
    for (QWidget* w : hiddenWith) w->hide();
}

qint64 ChosenID(const QComboBox* list)
{
    // Index -1 (empty list or nothing chosen) gives 0.
    return list->currentIndex() < 0 ? 0 : list->currentData().toLongLong();
}

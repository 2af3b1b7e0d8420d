#pragma once
// The IDs of the commands that actions carry. One ID may be used by several repositories;
// the main window performs some of them by ID.

#include <QUuid>

// Deleting the subject. An action with this ID is always a dangerous action.
inline const QUuid cmdDelete = QUuid::fromString(QStringLiteral("{9DD0C59A-E5E1-477F-B913-572F6206CF21}"));

// Editing the subject's properties.
inline const QUuid cmdProperties = QUuid::fromString(QStringLiteral("{5D184B6E-4C42-46C7-BF07-5E606BB65582}"));

// Showing the subject on a tab of its own.
inline const QUuid cmdShowInSeparateTab = QUuid::fromString(QStringLiteral("{9BE30B85-13A9-4701-B851-834987B53AEE}"));

// Choosing which children of a group are shown.
inline const QUuid cmdSetupList = QUuid::fromString(QStringLiteral("{F22189E0-1CA1-4830-9842-C9773ABC4789}"));

// Hiding the subject's row.
inline const QUuid cmdHide = QUuid::fromString(QStringLiteral("{4102B68C-25E4-40C1-9D6F-7E98BC1F8D3F}"));

// Adding a child to the subject (the main window performs it on the tag list by ID).
inline const QUuid cmdAdd = QUuid::fromString(QStringLiteral("{219539D0-9C41-46BB-8945-C63F4F6240D7}"));

// Showing a group's tags instead of its categories, and back.
inline const QUuid cmdTagsInsteadOfCategories = QUuid::fromString(QStringLiteral("{60231AFD-480C-46AF-930B-B694DC293044}"));

// The accounts show their rests.
inline const QUuid cmdShowRests = QUuid::fromString(QStringLiteral("{D1E7B074-BA02-4EFE-852E-D765F9EFFBC9}"));

// The accounts show their movement.
inline const QUuid cmdShowAccountsMovement = QUuid::fromString(QStringLiteral("{7018519B-ACD1-4B1A-8662-B78888BAB9CF}"));

// The saldo accumulates from the start.
inline const QUuid cmdCumulativeSaldo = QUuid::fromString(QStringLiteral("{B74D7355-DCDE-4932-BC1F-7D6F5F067A3E}"));

// The saldo of each period on its own.
inline const QUuid cmdDiscreteSaldo = QUuid::fromString(QStringLiteral("{F9191195-E061-4DEF-A5A4-A3486D7E8030}"));

// Taking a tag off the operations shown.
inline const QUuid cmdRemoveTagFromOps = QUuid::fromString(QStringLiteral("{8D4B8C5A-95D1-49A6-8864-82E5FC7FB4AD}"));

// Deleting a tag's operations shown.
inline const QUuid cmdDeleteTagOps = QUuid::fromString(QStringLiteral("{F6562AF5-859A-46FA-B148-6D321CF73326}"));

// Restoring a backup.
inline const QUuid cmdRestoreBackup = QUuid::fromString(QStringLiteral("{103752EE-47CE-47BC-8FAA-DF85B6DDAD33}"));

// Fitting a period column to its values.
inline const QUuid cmdAutosize = QUuid::fromString(QStringLiteral("{7388238D-A605-46AF-BA3A-A76ABC4A69B0}"));

// Fitting every period column to its values.
inline const QUuid cmdAutosizeAll = QUuid::fromString(QStringLiteral("{E559A2CE-5C5F-4890-AAC3-AC1632B383CC}"));

// Giving every period column this column's width.
inline const QUuid cmdSameWidthForAll = QUuid::fromString(QStringLiteral("{12AA82A4-52D2-46DD-B6DA-EAE80CAC7A6A}"));

#pragma once
// The IDs of the commands that actions carry. One ID may be used by several repositories;
// the main window performs some of them by ID.

#include <QUuid>

// Deleting the subject. An action with this ID is always a dangerous action.
inline const QUuid cmdDelete = QUuid::fromString(QStringLiteral("{9DD0C59A-E5E1-477F-B913-572F6206CF21}"));

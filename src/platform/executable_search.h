#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// The first executable of this name that the system's search path yields, as "where" would find it.
QCoro::Task<std::optional<QString>> findExecutableOnPath(QString name);

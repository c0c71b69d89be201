#pragma once

#include "platform/db/Params.h"

#include <QString>

// The test run's private PostgreSQL cluster ($KORVA_PG_TEST, made by the
// fixture): the parameters of a schema of its own for the scratch folder dir,
// made empty the first time. No cluster, no pass.
db::ParamList pgScratchDatabase(const QString& dir);

#include "platform/db/Driver.h"

namespace db {

DriverStatement::~DriverStatement() = default;

Driver::~Driver() = default;

} // namespace db

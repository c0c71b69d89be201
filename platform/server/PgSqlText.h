#pragma once

// Internal: the SQL files of postgres/, built into the program (generated
// from the files at configure time; a file not present is empty).

namespace server::pg {

extern const char* const packagesSql; // postgres/packages.sql
extern const char* const authSql;     // postgres/auth.sql
extern const char* const runtimeSql;  // postgres/runtime.sql: the Oracle built-ins the translation calls

} // namespace server::pg

#pragma once

namespace db {

// How a parameter was bound; the dialect translation may treat dates apart.
enum class ParamType { Unknown, Integer, Float, Text, Date, Blob };

// The type of a result column as the access layer gives it.
enum class FieldType { Unknown, Integer, Float, Text, Date, Blob };

} // namespace db

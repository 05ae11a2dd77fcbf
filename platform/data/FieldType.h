#pragma once

#include <QString>
#include <optional>

namespace zd {

// The field types a dataset and a data packet know. The wire names are fixed: peers read them.
enum class FieldType { String, Memo, Integer, Float, Currency, Boolean, Blob };

QString fieldTypeName(FieldType type);
// Empty optional for a name no peer should send.
std::optional<FieldType> fieldTypeFromName(const QString& name);

} // namespace zd

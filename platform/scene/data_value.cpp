#include "platform/scene/data_value.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace cf {

DataValue DataValue::boolean(bool b) {
  DataValue v;
  v.v_ = b;
  return v;
}
DataValue DataValue::number(double d) {
  DataValue v;
  v.v_ = d;
  return v;
}
DataValue DataValue::text(std::string s) {
  DataValue v;
  v.v_ = std::move(s);
  return v;
}
DataValue DataValue::array(Array a) {
  DataValue v;
  v.v_ = std::move(a);
  return v;
}
DataValue DataValue::object(Object o) {
  DataValue v;
  v.v_ = std::move(o);
  return v;
}

const DataValue* DataValue::find(const std::string& key) const {
  if (!isObject()) return nullptr;
  for (const auto& [k, value] : asObject()) {
    if (k == key) return &value;
  }
  return nullptr;
}

std::string DataValue::kindName() const {
  if (isNull()) return "null";
  if (isBool()) return "true/false";
  if (isNumber()) return "a number";
  if (isText()) return "a text";
  if (isArray()) return "a list";
  return "an object";
}

namespace {
DataValue fromJson(const nlohmann::ordered_json& j) {
  switch (j.type()) {
    case nlohmann::ordered_json::value_t::boolean:
      return DataValue::boolean(j.get<bool>());
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
    case nlohmann::ordered_json::value_t::number_float:
      return DataValue::number(j.get<double>());
    case nlohmann::ordered_json::value_t::string:
      return DataValue::text(j.get<std::string>());
    case nlohmann::ordered_json::value_t::array: {
      DataValue::Array a;
      for (const auto& e : j)
        a.push_back(fromJson(e));
      return DataValue::array(std::move(a));
    }
    case nlohmann::ordered_json::value_t::object: {
      DataValue::Object o;
      for (auto it = j.begin(); it != j.end(); ++it)
        o.emplace_back(it.key(), fromJson(it.value()));
      return DataValue::object(std::move(o));
    }
    default:
      return {};
  }
}
}  // namespace

DataValue parseData(const std::string& text, const std::string& sourceName) {
  try {
    return fromJson(nlohmann::ordered_json::parse(text));
  } catch (const nlohmann::json::parse_error& e) {
    // Turn the byte offset into a line number people can find.
    std::size_t line = 1;
    for (std::size_t i = 0; i < e.byte && i < text.size(); ++i)
      line += text[i] == '\n';
    throw DataError(sourceName + ":" + std::to_string(line) + ": not valid JSON (" + e.what() +
                    ")");
  }
}

DataValue loadDataFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DataError(path + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return parseData(text.str(), path);
}

}  // namespace cf

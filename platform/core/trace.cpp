/*
 * Builds one line of JSON per event and hands it to a stream, an in-memory list, or both. Callers
 * can use the free trace functions, which look up the world's Trace service and do nothing when
 * there is none. An event starts with the frame count and game time read from the world at that
 * moment, then its kind, then the caller's fields in the order given.
 */
#include "platform/core/trace.h"

#include <cstdio>

#include "platform/core/world.h"

namespace cf {

std::string jsonQuote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would
        // compare as negative and be escaped instead of passing through unchanged.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

namespace {
std::string formatNumber(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", d);
  return buf;
}

std::string formatValue(const TraceValue& v) {
  if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
  if (const double* d = std::get_if<double>(&v)) return formatNumber(*d);
  if (const std::string* s = std::get_if<std::string>(&v)) return jsonQuote(*s);
  std::string out = "[";
  // The opening bracket makes the size 1, so the first number gets no comma: {3, 5} gives [3,5]
  // and an empty list gives [].
  for (int x : std::get<std::vector<int>>(v))
    out += (out.size() > 1 ? "," : "") + std::to_string(x);
  return out + "]";
}
}  // namespace

Trace::Trace(const World& world, std::ostream* out, bool keepLines)
    : world_(world), out_(out), keepLines_(keepLines) {}

void Trace::event(std::string_view kind, std::initializer_list<TraceField> fields) {
  event(kind, std::span<const TraceField>(fields.begin(), fields.size()));
}

void Trace::event(std::string_view kind, std::span<const TraceField> fields) {
  std::string line = "{\"frame\":" + std::to_string(world_.time().frameCount) +
                     ",\"t\":" + formatNumber(world_.time().time) + ",\"event\":" + jsonQuote(kind);
  for (const TraceField& f : fields)
    line += "," + jsonQuote(f.key) + ":" + formatValue(f.value);
  line += "}";
  if (out_) *out_ << line << '\n';
  // The line is moved away here, so the stream has to be written first.
  if (keepLines_) lines_.push_back(std::move(line));
}

void trace(const World& world, std::string_view kind, std::initializer_list<TraceField> fields) {
  if (Trace* t = world.service<Trace>()) t->event(kind, fields);
}

void trace(const World& world, std::string_view kind, std::span<const TraceField> fields) {
  if (Trace* t = world.service<Trace>()) t->event(kind, fields);
}

}  // namespace cf

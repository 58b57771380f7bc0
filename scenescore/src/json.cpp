/*
 * Reads JSON text into a tree of Json values, gives checked access to it, and writes it back.
 * Json::parse runs a Parser, whose methods share one read position and report errors through fail
 * with line and column. The as... accessors and at take a description of the value and throw a
 * JsonError naming it when the type is wrong. Integers and reals are separate types all the way
 * through, so a value keeps its type when written and read again. dump calls write, which recurses
 * through arrays and objects.
 */
#include "scenescore/json.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace scenescore {
namespace {

const char* typeName(Json::Type type) {
  switch (type) {
    case Json::Type::Null: return "null";
    case Json::Type::Bool: return "a boolean";
    case Json::Type::Integer: return "an integer";
    case Json::Type::Real: return "a number";
    case Json::Type::String: return "a string";
    case Json::Type::Array: return "an array";
    default: return "an object";
  }
}

// Never returns, which is why asNumberOrNan can end with a call to it and no return value.
[[noreturn]] void wrongType(const std::string& what, const char* wanted, Json::Type got) {
  throw JsonError(what + ": " + wanted + " expected, found " + typeName(got));
}

void writeString(std::string& out, const std::string& s) {
  out += '"';
  // The unsigned type matters: as signed chars, bytes from 0x80 up would be negative and pass the
  // test for control characters. UTF-8 text is therefore copied unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// The reader: one pass over the text, recursive descent, errors with the
// place.
class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  Json document() {
    skipSpace();
    Json value = parseValue(0);
    skipSpace();
    // Leftover text is an error, so "1 2" is refused rather than read as 1.
    if (pos_ != text_.size()) fail("unexpected text after the value");
    return value;
  }

 private:
  // Limits the recursion of parseValue, so deeply nested text ends in a JsonError instead of using
  // up the stack. The outermost value has depth 0, and a value inside 256 arrays is still
  // accepted.
  static constexpr int kMostDepth = 256;

  // Line and column are counted from 1, in bytes, up to pos_. The scan from the start happens only
  // on failure, so normal reading needs no line bookkeeping; callers set pos_ to the place they
  // want reported.
  [[noreturn]] void fail(const std::string& what) const {
    int line = 1, column = 1;
    for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    throw JsonError("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what);
  }

  bool atEnd() const { return pos_ >= text_.size(); }
  // The '\0' at the end matches none of the expected characters, so callers can compare without
  // checking for the end first.
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }

  void skipSpace() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
  }

  void expect(char c) {
    if (peek() != c) fail(std::string("'") + c + "' expected");
    ++pos_;
  }

  // Does not look past the word: in "truex" the x is left for the caller, which then fails on it.
  void literal(const char* word) {
    for (const char* p = word; *p; ++p) {
      if (peek() != *p) fail(std::string("'") + word + "' expected");
      ++pos_;
    }
  }

  Json parseValue(int depth) {
    if (depth > kMostDepth) fail("nested too deeply");
    switch (peek()) {
      case '{': return parseObject(depth);
      case '[': return parseArray(depth);
      case '"': return Json(parseString());
      case 't': literal("true"); return Json(true);
      case 'f': literal("false"); return Json(false);
      case 'n': literal("null"); return Json();
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return parseNumber();
        if (atEnd()) fail("a value expected, found the end");
        fail("a value expected");
    }
  }

  Json parseObject(int depth) {
    expect('{');
    Json object = Json::object();
    skipSpace();
    if (peek() == '}') {
      ++pos_;
      return object;
    }
    for (;;) {
      skipSpace();
      if (peek() != '"') fail("a member name expected");
      const std::size_t keyAt = pos_;
      std::string key = parseString();
      // A repeated name is refused, since set would silently replace the first value. Going back
      // to keyAt makes the error point at the opening quote of the second name.
      if (object.find(key)) {
        pos_ = keyAt;
        fail("member \"" + key + "\" given twice");
      }
      skipSpace();
      expect(':');
      skipSpace();
      object.set(key, parseValue(depth + 1));
      skipSpace();
      // After a comma the loop asks for another member name, so a trailing comma as in {"a": 1,}
      // is an error.
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      expect('}');
      return object;
    }
  }

  Json parseArray(int depth) {
    expect('[');
    Json array = Json::array();
    skipSpace();
    if (peek() == ']') {
      ++pos_;
      return array;
    }
    for (;;) {
      skipSpace();
      array.push(parseValue(depth + 1));
      skipSpace();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      expect(']');
      return array;
    }
  }

  unsigned hexDigits() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = peek();
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else fail("four hexadecimal digits expected after \\u");
      value = value * 16 + static_cast<unsigned>(digit);
      ++pos_;
    }
    return value;
  }

  // Writes one to four bytes, depending on the size of the code. For 0xE9 the second branch gives
  // 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
  static void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  void parseEscape(std::string& out) {
    const char c = peek();
    ++pos_;
    switch (c) {
      case '"': out += '"'; return;
      case '\\': out += '\\'; return;
      case '/': out += '/'; return;
      case 'b': out += '\b'; return;
      case 'f': out += '\f'; return;
      case 'n': out += '\n'; return;
      case 'r': out += '\r'; return;
      case 't': out += '\t'; return;
      case 'u': break;
      // Steps back so that the error points at the character after the backslash. Text that ends
      // right after the backslash comes here too, through the '\0' of peek.
      default: --pos_; fail("an unknown escape");
    }
    unsigned code = hexDigits();
    if (code >= 0xD800 && code < 0xDC00) {
      if (peek() != '\\') fail("a low surrogate expected");
      ++pos_;
      if (peek() != 'u') fail("a low surrogate expected");
      ++pos_;
      const unsigned low = hexDigits();
      if (low < 0xDC00 || low >= 0xE000) fail("a low surrogate expected");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xDC00 && code < 0xE000) {
      fail("a lone low surrogate");
    }
    appendUtf8(out, code);
  }

  std::string parseString() {
    expect('"');
    std::string out;
    for (;;) {
      if (atEnd()) fail("the string is not closed");
      const unsigned char c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++pos_;
        return out;
      }
      // Line breaks and tabs must be written as escapes inside a string; writeString does so,
      // hence its output can be read back.
      if (c < 0x20) fail("a control character in a string");
      ++pos_;
      if (c == '\\') {
        parseEscape(out);
      } else {
        out += static_cast<char>(c);
      }
    }
  }

  void digits() {
    if (!(peek() >= '0' && peek() <= '9')) fail("a digit expected");
    while (peek() >= '0' && peek() <= '9') ++pos_;
  }

  // Checks the JSON grammar first and converts afterwards, because strtoll and strtod accept more
  // than JSON allows, such as a leading plus or hexadecimal digits. A fraction or an exponent
  // makes the value a real, even in 2.0 or 2e1.
  Json parseNumber() {
    const std::size_t start = pos_;
    bool integral = true;
    if (peek() == '-') ++pos_;
    if (peek() == '0') {
      ++pos_;
      if (peek() >= '0' && peek() <= '9') fail("a number does not start with 0");
    } else {
      digits();
    }
    if (peek() == '.') {
      ++pos_;
      integral = false;
      digits();
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      integral = false;
      if (peek() == '+' || peek() == '-') ++pos_;
      digits();
    }
    const std::string token = text_.substr(start, pos_ - start);
    // The conversion functions set errno on failure but do not clear it on success, so it must be
    // 0 before each of them.
    errno = 0;
    if (integral) {
      const long long value = std::strtoll(token.c_str(), nullptr, 10);
      if (errno == 0) return Json(static_cast<std::int64_t>(value));
      // An integer beyond 64 bits is not an error: 9223372036854775808 goes on to strtod and
      // becomes a real.
      errno = 0;
    }
    const double value = std::strtod(token.c_str(), nullptr);
    // ERANGE is also reported for tiny numbers. Only an infinite result is refused, so 1e400 fails
    // while 1e-400 is taken as the value strtod gives.
    if (errno == ERANGE && std::isinf(value)) {
      pos_ = start;
      fail("a number too large");
    }
    return Json(value);
  }

  // A reference, so the text must outlive the parser.
  const std::string& text_;
  // Index of the next unread byte.
  std::size_t pos_ = 0;
};

bool scalar(const Json& v) { return v.type() != Json::Type::Array && v.type() != Json::Type::Object; }

// Looks at the direct children only; an empty list counts as scalars only. write uses this to
// choose between one line and many.
bool scalarsOnly(const std::vector<Json>& values) {
  for (const Json& v : values) {
    if (!scalar(v)) return false;
  }
  return true;
}

bool scalarsOnly(const std::vector<std::pair<std::string, Json>>& members) {
  for (const auto& m : members) {
    if (!scalar(m.second)) return false;
  }
  return true;
}

}  // namespace

// JSON has no way to write NaN or infinity, so for these neither the type nor the number is set.
// asNumberOrNan gives NaN for a null.
Json::Json(double d) {
  if (std::isfinite(d)) {
    type_ = Type::Real;
    real_ = d;
  }
}

bool Json::asBool(const std::string& what) const {
  if (type_ != Type::Bool) wrongType(what, "a boolean", type_);
  return bool_;
}

// Strict: a real is refused even when it is whole, such as 2.0.
std::int64_t Json::asInteger(const std::string& what) const {
  if (type_ != Type::Integer) wrongType(what, "an integer", type_);
  return integer_;
}

double Json::asNumberOrNan(const std::string& what) const {
  if (type_ == Type::Integer) return static_cast<double>(integer_);
  if (type_ == Type::Real) return real_;
  if (type_ == Type::Null) return std::numeric_limits<double>::quiet_NaN();
  wrongType(what, "a number or null", type_);
}

const std::string& Json::asString(const std::string& what) const {
  if (type_ != Type::String) wrongType(what, "a string", type_);
  return string_;
}

const std::vector<Json>& Json::asArray(const std::string& what) const {
  if (type_ != Type::Array) wrongType(what, "an array", type_);
  return array_;
}

const std::vector<std::pair<std::string, Json>>& Json::asObject(const std::string& what) const {
  if (type_ != Type::Object) wrongType(what, "an object", type_);
  return object_;
}

// The reference returned holds until the next push, which may move the elements.
Json& Json::push(Json value) {
  array_.push_back(std::move(value));
  return array_.back();
}

std::size_t Json::size() const { return type_ == Type::Object ? object_.size() : array_.size(); }

// Replaces the value of an existing name in its place, or else adds the member at the end, so
// members stay in the order they were first set. Adding a member may invalidate references
// returned earlier.
Json& Json::set(const std::string& key, Json value) {
  for (auto& member : object_) {
    if (member.first == key) {
      member.second = std::move(value);
      return member.second;
    }
  }
  object_.emplace_back(key, std::move(value));
  return object_.back().second;
}

const Json* Json::find(const std::string& key) const {
  for (const auto& member : object_) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

// For members that must be there: a missing one throws here, where find returns a null pointer.
const Json& Json::at(const std::string& key, const std::string& what) const {
  if (type_ != Type::Object) wrongType(what, "an object", type_);
  const Json* value = find(key);
  if (!value) throw JsonError(what + ": member \"" + key + "\" missing");
  return *value;
}

// The types must match first, so the integer 2 and the real 2.0 differ. Objects are compared
// member by member in order: the same members set in another order are not equal.
bool Json::operator==(const Json& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case Type::Null: return true;
    case Type::Bool: return bool_ == o.bool_;
    case Type::Integer: return integer_ == o.integer_;
    case Type::Real: return real_ == o.real_;
    case Type::String: return string_ == o.string_;
    case Type::Array: return array_ == o.array_;
    default: return object_ == o.object_;
  }
}

std::string shortestNumber(double value) {
  char text[40];
  // Whole numbers as such ("20", not "2e+01").
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
  }
  // Tries more digits until the text reads back as the same double: 0.1 needs 1 digit, 0.1 + 0.2
  // needs 17 (0.30000000000000004). 17 significant digits are enough for any finite double.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

std::string shortestDouble(double value) {
  std::string out = shortestNumber(value);
  // A double stays a double when read back: "2" would read as an integer.
  if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
  return out;
}

// A negative indent puts everything on one line. Otherwise a container breaks into lines only if
// it holds another container: with indent 2, the array in {"a": [1, 2], "b": 3} stays on one line
// while each member gets its own, two spaces in. Empty containers count as flat and give [] or {}.
void Json::write(std::string& out, int indent, int depth) const {
  auto newline = [&](int level) {
    if (indent < 0) return;
    out += '\n';
    out.append(static_cast<std::size_t>(indent * level), ' ');
  };
  switch (type_) {
    case Type::Null: out += "null"; return;
    case Type::Bool: out += bool_ ? "true" : "false"; return;
    case Type::Integer: out += std::to_string(integer_); return;
    case Type::Real: out += shortestDouble(real_); return;
    case Type::String: writeString(out, string_); return;
    case Type::Array: {
      const bool flat = indent < 0 || scalarsOnly(array_);
      out += '[';
      for (std::size_t i = 0; i < array_.size(); ++i) {
        // Without the space when a line break follows, so that no line ends in a blank.
        if (i) out += flat ? ", " : ",";
        if (!flat) newline(depth + 1);
        array_[i].write(out, indent, depth + 1);
      }
      if (!flat && !array_.empty()) newline(depth);
      out += ']';
      return;
    }
    default: {
      const bool flat = indent < 0 || scalarsOnly(object_);
      out += '{';
      for (std::size_t i = 0; i < object_.size(); ++i) {
        if (i) out += flat ? ", " : ",";
        if (!flat) newline(depth + 1);
        writeString(out, object_[i].first);
        out += ": ";
        object_[i].second.write(out, indent, depth + 1);
      }
      if (!flat && !object_.empty()) newline(depth);
      out += '}';
    }
  }
}

std::string Json::dump(int indent) const {
  std::string out;
  write(out, indent, 0);
  if (indent >= 0) out += '\n';
  return out;
}

Json Json::parse(const std::string& text) { return Parser(text).document(); }

}  // namespace scenescore

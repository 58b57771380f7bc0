#pragma once
// A small, strict JSON value with its writer and reader, for the results
// file. Strict: the reader takes RFC 8259 JSON and nothing else (no
// comments, no trailing commas, no NaN, no duplicate keys, nothing after the
// value); its errors give the line and column.
//
// Numbers keep whether they were integers: an integer literal (no fraction,
// no exponent) that fits 64 bits is held exactly, so pixel counts of any
// size read back unchanged. Other numbers are doubles, written with the
// fewest digits that read back as the same double.
//
// Objects keep their members in the order they were added (written in that
// order), so the same value always gives the same text.

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace scenescore {

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Json {
 public:
  enum class Type { Null, Bool, Integer, Real, String, Array, Object };

  Json() = default;  // null
  Json(std::nullptr_t) {}
  Json(bool b) : type_(Type::Bool), bool_(b) {}
  Json(int i) : type_(Type::Integer), integer_(i) {}
  Json(std::int64_t i) : type_(Type::Integer), integer_(i) {}
  // A NaN or infinite double is null: JSON has no such numbers.
  Json(double d);
  Json(const char* s) : type_(Type::String), string_(s) {}
  Json(std::string s) : type_(Type::String), string_(std::move(s)) {}

  static Json array() { Json j; j.type_ = Type::Array; return j; }
  static Json object() { Json j; j.type_ = Type::Object; return j; }

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  bool isNumber() const { return type_ == Type::Integer || type_ == Type::Real; }

  // Typed access; a value of another type is a JsonError naming `what`.
  bool asBool(const std::string& what) const;
  std::int64_t asInteger(const std::string& what) const;
  // Integers and reals; null reads as NaN.
  double asNumberOrNan(const std::string& what) const;
  const std::string& asString(const std::string& what) const;
  const std::vector<Json>& asArray(const std::string& what) const;
  const std::vector<std::pair<std::string, Json>>& asObject(const std::string& what) const;

  // Arrays.
  Json& push(Json value);
  std::size_t size() const;

  // Objects: set() adds a member (or replaces one of that key); find()
  // gives null when there is none; at() throws JsonError naming `what`.
  Json& set(const std::string& key, Json value);
  const Json* find(const std::string& key) const;
  const Json& at(const std::string& key, const std::string& what) const;

  // Everything on one line when `indent` < 0; otherwise members on lines of
  // their own, `indent` spaces a level, except that an array or object of
  // scalars only stays on one line (tables of counts stay readable). The
  // text ends with a newline when indented.
  std::string dump(int indent = 2) const;

  static Json parse(const std::string& text);

  bool operator==(const Json& other) const;
  bool operator!=(const Json& other) const { return !(*this == other); }

 private:
  void write(std::string& out, int indent, int depth) const;

  Type type_ = Type::Null;
  bool bool_ = false;
  std::int64_t integer_ = 0;
  double real_ = 0;
  std::string string_;
  std::vector<Json> array_;
  std::vector<std::pair<std::string, Json>> object_;
};

// The shortest text of `value` (finite) that reads back as the same double,
// with ".0" added to a whole number so that it reads back as a double.
std::string shortestDouble(double value);
// The same without ".0": "16", "0.5", for values as a user reads them.
std::string shortestNumber(double value);

}  // namespace scenescore

// The strict JSON reader and the pretty writer behind canvas.json and settings.json.
//
// The reader is a pull reader: record readers take it positioned at a value and ask for the type
// they expect, so a wrong type, a value out of range, a missing or repeated key is reported with
// the record's own words. Every error message ends in " at line L column C": the line counts from
// 1 and the column is the number of bytes of that line read so far (0 at the start of a line).
//
// The writer lays values out one per line, two spaces per level, keys in the order they are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace ivelorn {

// A JSON number as read: an integer without fraction or exponent keeps its exact value.
struct JsonNumber {
    enum class Kind : uint8_t { Unsigned, Negative, Float };
    Kind kind = Kind::Unsigned;
    uint64_t u = 0;  // Unsigned
    int64_t i = 0;   // Negative
    double f = 0;    // Float; saturated to the largest finite double when the text overflows
    float f32 = 0;   // the value as the nearest f32, saturated to the largest finite f32
};

class JsonReader {
  public:
    // max_depth limits how deeply arrays and objects may nest; 0 means no limit (skipping never
    // recurses, so deep input cannot exhaust the stack).
    explicit JsonReader(std::string_view text, size_t max_depth = 128);

    // Skips white space and gives the next byte without taking it; -1 at the end of the text.
    int peek();

    // Scalars. Each fails with "invalid type: <found>, expected <expected>" for another JSON type.
    // An integer key takes a JSON integer up to `max`; a fraction or an exponent is a wrong type,
    // a negative or too large integer an invalid value (integers beyond 64 bits count as floats).
    Result<uint64_t> read_unsigned(uint64_t max, std::string_view expected);
    // Any JSON number, rounded to the nearest f32 and saturated to its finite range.
    Result<float> read_f32(std::string_view expected = "f32");
    Result<bool> read_bool(std::string_view expected = "a boolean");
    Result<std::string> read_string(std::string_view expected = "a string");
    // Takes a null when one comes next and says so; anything else is left for the caller.
    Result<bool> read_null();

    // Containers. begin_* takes the opening bracket (or fails with the wrong-type error naming
    // `expected`); next_key gives each key in turn (nullopt at the closing brace, which is left for
    // end_object), and the caller then takes the colon with object_colon before reading the value.
    enum class Shape : uint8_t { Object, Array };
    Result<Shape> begin_struct(std::string_view expected);
    Status begin_array(std::string_view expected);
    Status begin_object(std::string_view expected);
    Result<std::optional<std::string>> next_key();
    Status object_colon();
    Status end_object();
    // True when another element follows (the reader stands at it); false at the closing bracket.
    Result<bool> next_element();
    // Takes the closing bracket of an array whose expected elements were all read; a further
    // element is "trailing characters".
    Status end_array();

    // Reads any well-formed value and drops it.
    Status skip_value();
    // Only white space may follow the value.
    Status finish();

    // The wrong-type error for the value that comes next (scalar values are read to name them).
    Error invalid_type(std::string_view expected);
    // An error at the last byte read, or at the next byte.
    Error error_here(std::string_view message) const;
    Error error_at_next(std::string_view message) const;

  private:
    int next_byte();
    Status enter();
    Result<JsonNumber> parse_number();
    Result<std::string> parse_string_body();
    Status parse_literal(std::string_view rest);
    Error located(std::string_view message, size_t index) const;

    std::string_view text_;
    size_t pos_ = 0;
    size_t max_depth_;
    std::vector<bool> first_;  // per open container: no element or key taken yet
};

// Reads one record given either as an object of named fields or as an array of them in order.
struct RecordShape {
    std::string_view name;                   // "struct Meta"
    std::span<const std::string_view> keys;  // declared order
    uint64_t required = 0;                   // bit i: keys[i] may not be missing from the object
    size_t array_min = 0;                    // array form: values that must be present
    std::string_view array_expected = {};    // "struct Meta with 7 elements"
};
// read_field(i) reads the value of keys[i] (the reader stands at it) into the caller's record.
template <class F>
Status read_record(JsonReader& r, const RecordShape& shape, F&& read_field);

// An array of exactly `count` integers up to `max`: "invalid length" when shorter, "trailing
// characters" when longer. `element` names the integer type ("u8"), `expected` the array.
Result<std::vector<uint64_t>> read_unsigned_array(JsonReader& r, size_t count, uint64_t max,
                                                  std::string_view element,
                                                  std::string_view expected);

// A unit enumeration given as its name or as {"Name": null}. names are compared byte for byte.
Result<size_t> read_unit_variant(JsonReader& r, std::span<const std::string_view> names);
// The start of any enumeration value: the variant's index, and for the object form the reader
// stands after the colon, at the payload, and end_variant must be called after reading it.
struct Variant {
    size_t index = 0;
    bool object_form = false;
};
Result<Variant> begin_variant(JsonReader& r, std::span<const std::string_view> names);
Status end_variant(JsonReader& r, const Variant& v);
// The "unknown variant" message listing the names.
std::string unknown_variant_message(std::string_view found,
                                    std::span<const std::string_view> names);

// The shortest decimal text that reads back as the same value, always with a fraction or an
// exponent ("1.0", "0.3", "1e-7", "3.4028235e38"). Non-finite values never reach the text: NaN is
// written as 0.0 and an infinity as the largest finite value of its sign.
std::string format_f32(float v);
std::string format_f64(double v);

class JsonWriter {
  public:
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view k);  // inside an object, before each value
    void value_null();
    void value_bool(bool v);
    void value_u64(uint64_t v);
    void value_f32(float v);
    void value_string(std::string_view s);  // the text must be UTF-8; it is written unchanged

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

  private:
    void before_value();
    void newline_indent();
    void write_string(std::string_view s);

    std::string out_;
    struct Level {
        bool object;
        bool has_items;
    };
    std::vector<Level> levels_;
    bool after_key_ = false;
};

// ---- template implementation ----

template <class F>
Status read_record(JsonReader& r, const RecordShape& shape, F&& read_field) {
    auto kind = r.begin_struct(shape.name);
    if (!kind) return kind.error();
    const size_t n = shape.keys.size();
    if (*kind == JsonReader::Shape::Array) {
        for (size_t i = 0; i < n; ++i) {
            auto more = r.next_element();
            if (!more) return more.error();
            if (!*more) {
                if (i < shape.array_min) {
                    return r.error_here("invalid length " + std::to_string(i) + ", expected " +
                                        std::string(shape.array_expected));
                }
                break;
            }
            if (Status s = read_field(i); !s) return s;
        }
        return r.end_array();
    }
    uint64_t seen = 0;
    for (;;) {
        auto key = r.next_key();
        if (!key) return key.error();
        if (!*key) break;
        size_t i = 0;
        while (i < n && shape.keys[i] != **key) ++i;
        if (i < n && (seen >> i & 1)) {
            return r.error_here("duplicate field `" + **key + "`");
        }
        if (Status s = r.object_colon(); !s) return s;
        if (i == n) {
            if (Status s = r.skip_value(); !s) return s;
            continue;
        }
        seen |= uint64_t{1} << i;
        if (Status s = read_field(i); !s) return s;
    }
    for (size_t i = 0; i < n; ++i) {
        if ((shape.required >> i & 1) && !(seen >> i & 1)) {
            return r.error_here("missing field `" + std::string(shape.keys[i]) + "`");
        }
    }
    return r.end_object();
}

}  // namespace ivelorn

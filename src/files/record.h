// A JSON record described once: one row per key, naming the member it fills and how its value is
// read and written. The reader (through read_record, which takes either the object or the array
// form) and the writer both walk the rows, so a key is spelled once and the file's order is the
// rows' order. Defaults and fixes after reading stay with each record's own reader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/result.h"
#include "files/json.h"

namespace ivelorn {

namespace record_detail {
template <class M>
struct MemberOf;
template <class C, class V>
struct MemberOf<V C::*> {
    using Record = C;
    using Value = V;
};
}  // namespace record_detail

// The value type and the record of a member, given as a pointer to it.
template <auto Member>
using MemberType = typename record_detail::MemberOf<decltype(Member)>::Value;
template <auto Member>
using RecordOf = typename record_detail::MemberOf<decltype(Member)>::Record;

// One key of a record: its name, how its value is read into and written from the record, and
// when it is written at all (null: always).
template <class T>
struct RecordField {
    std::string_view key;
    Status (*read)(JsonReader&, T&);
    void (*write)(JsonWriter&, const T&);
    bool (*written)(const T&) = nullptr;
};

// `Read` gives a value of exactly the member's type; `Write` takes it.
template <auto Member, auto Read, auto Write>
constexpr RecordField<RecordOf<Member>> field(std::string_view key) {
    using T = RecordOf<Member>;
    return {key,
            [](JsonReader& r, T& t) -> Status {
                auto v = Read(r);
                static_assert(std::is_same_v<decltype(v), Result<MemberType<Member>>>);
                if (!v) return v.error();
                t.*Member = std::move(*v);
                return {};
            },
            [](JsonWriter& w, const T& t) { Write(w, t.*Member); }};
}

// The same for an optional member whose key is left out while it holds nothing.
template <auto Member, auto Read, auto Write>
constexpr RecordField<RecordOf<Member>> field_if_present(std::string_view key) {
    RecordField<RecordOf<Member>> f = field<Member, Read, Write>(key);
    f.written = [](const RecordOf<Member>& t) { return (t.*Member).has_value(); };
    return f;
}

// The rows' keys in order, for the record's RecordShape.
template <class T, size_t N>
constexpr std::array<std::string_view, N> record_keys(const std::array<RecordField<T>, N>& fields) {
    std::array<std::string_view, N> keys{};
    for (size_t i = 0; i < N; ++i) keys[i] = fields[i].key;
    return keys;
}

// Reads the record the reader stands at into `out`; a key the text leaves out keeps its value.
template <class T, size_t N>
Status read_fields(JsonReader& r, const RecordShape& shape,
                   const std::array<RecordField<T>, N>& fields, T& out) {
    return read_record(r, shape, [&](size_t i) { return fields[i].read(r, out); });
}

// Writes the record as an object, its keys in the rows' order.
template <class T, size_t N>
void write_fields(JsonWriter& w, const std::array<RecordField<T>, N>& fields, const T& value) {
    w.begin_object();
    for (const RecordField<T>& f : fields) {
        if (f.written && !f.written(value)) continue;
        w.key(f.key);
        f.write(w, value);
    }
    w.end_object();
}

// ---- the stored forms the records share ----

inline Result<uint8_t> read_u8(JsonReader& r) {
    auto n = r.read_unsigned(0xFF, "u8");
    if (!n) return n.error();
    return static_cast<uint8_t>(*n);
}

inline Result<uint32_t> read_u32(JsonReader& r) {
    auto n = r.read_unsigned(0xFFFF'FFFFu, "u32");
    if (!n) return n.error();
    return static_cast<uint32_t>(*n);
}

inline Result<uint64_t> read_u64(JsonReader& r) {
    return r.read_unsigned(~uint64_t{0}, "u64");
}

inline Result<float> read_f32(JsonReader& r) {
    return r.read_f32();
}

inline Result<bool> read_bool(JsonReader& r) {
    return r.read_bool();
}

inline Result<std::string> read_string(JsonReader& r) {
    return r.read_string();
}

inline void write_unsigned(JsonWriter& w, uint64_t v) {
    w.value_u64(v);
}

inline void write_f32(JsonWriter& w, float v) {
    w.value_f32(v);
}

inline void write_bool(JsonWriter& w, bool v) {
    w.value_bool(v);
}

inline void write_string(JsonWriter& w, std::string_view v) {
    w.value_string(v);
}

}  // namespace ivelorn

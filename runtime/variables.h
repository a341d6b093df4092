// The four variable tables: numeric and string scalars, numeric and string arrays.
//
// Safety rules where the compiled program steps outside the data model:
// - an index beyond a table reads 0 or the empty text, and a store there is dropped;
// - a numeric scalar never declared reads 0; a store creates it;
// - an element index outside an array's bounds reads 0 or the empty text, and a
//   store there is dropped; so does any access to an array that does not exist;
// - an array is limited to kMaxArrayElements elements, all live arrays together to
//   kMaxTotalElements and all string arrays to kMaxTotalStringElements; a DIM beyond
//   that leaves no array at its index;
// - all the text held in string variables together is limited to kMaxStringBytes.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

constexpr int kScalarCount = 2000;
constexpr int kArrayCount = 100;
constexpr std::size_t kStringElementCapacity = 254;
constexpr std::int64_t kMaxArrayElements = std::int64_t(1) << 22;
constexpr std::int64_t kMaxTotalElements = std::int64_t(1) << 24;
// All string arrays together: each element is a text of its own.
constexpr std::int64_t kMaxTotalStringElements = std::int64_t(1) << 22;
// All text held in string variables and string-array elements together; a store
// that would pass it keeps only what fits.
constexpr std::size_t kMaxStringBytes = std::size_t(1) << 28;

struct StringScalar {
    bool exists = false;               // has a buffer
    std::uint32_t declared_length = 0; // 0 = growable
    std::string value;
};

struct NumericArray {
    bool exists = false;
    std::int32_t lower = 0;
    std::vector<double> elements;
};

struct StringArray {
    bool exists = false;
    std::int32_t lower = 0;
    std::vector<std::string> elements;
};

class VariableStore {
public:
    VariableStore();

    // Numeric scalars.
    double numeric(std::uint32_t i) const { return numbers_[i < kScalarCount ? i : kScalarCount]; }
    void set_numeric(std::uint32_t i, double v) {
        if (i < kScalarCount) {
            numbers_[i] = v;
            number_exists_[i] = true;
        }
    }
    bool numeric_exists(std::uint32_t i) const { return i < kScalarCount && number_exists_[i]; }
    void create_numeric(std::uint32_t i, bool reset);  // DIM types 11 (reset) and 12

    // String scalars.
    std::string_view string(std::uint32_t i) const {
        return i < kScalarCount ? std::string_view(strings_[i].value) : std::string_view();
    }
    StringScalar* string_entry(std::uint32_t i) { return i < kScalarCount ? &strings_[i] : nullptr; }
    // The string store rule: cut to the declared length, or the whole value.
    void store_string(std::uint32_t i, std::string_view value);
    void declare_string(std::uint32_t i, std::uint32_t declared_length);  // DIM type 10

    // Arrays. Slots are element index minus lower bound, computed in 64 bits.
    void create_numeric_array(std::uint32_t i, std::int32_t a, std::int32_t b);
    void create_string_array(std::uint32_t i, std::int32_t a, std::int32_t b);
    double element(std::uint32_t i, std::int64_t index) const;
    void set_element(std::uint32_t i, std::int64_t index, double v);
    std::string_view string_element(std::uint32_t i, std::int64_t index) const;
    // Copies the value into the element, cut at the element's 254-character capacity.
    void set_string_element(std::uint32_t i, std::int64_t index, std::string_view v);
    double* element_cell(std::uint32_t i, std::int64_t index);
    std::string* string_element_cell(std::uint32_t i, std::int64_t index);

private:
    void release_array(std::int64_t size);
    bool reserve_array(std::int64_t size);
    // Assigns v to a string variable's text, cut to what the text budget allows.
    void assign_text(std::string& dst, std::string_view v);

    // One more than the table: the slot beyond, always 0, is what an index beyond reads.
    std::array<double, kScalarCount + 1> numbers_{};
    std::array<bool, kScalarCount> number_exists_{};
    std::vector<StringScalar> strings_;
    std::array<NumericArray, kArrayCount> numeric_arrays_{};
    std::array<StringArray, kArrayCount> string_arrays_{};
    std::int64_t total_elements_ = 0;
    std::int64_t string_elements_ = 0;
    std::size_t string_bytes_ = 0;
};

}  // namespace rt

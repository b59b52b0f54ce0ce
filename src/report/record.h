// The report as one fixed 1681-byte record (its exact image is the report
// file) and the 287-byte block of computed totals beside it.
#pragma once
#include <cstdint>
#include <iterator>

namespace rovat {

// A slice of the record or of the totals: count elements of length bytes
// from offset; decimals is the implied decimals of a digits field.
struct Slice {
    uint16_t offset;
    uint8_t length;
    uint8_t count;
    uint8_t decimals;
    constexpr uint16_t at(int index) const { return static_cast<uint16_t>(offset + index * length); }
    constexpr int end() const { return offset + length * count; }
};

inline constexpr int report_record_size = 1681;
inline constexpr int report_totals_size = 287;

struct ReportRecord {
    uint8_t bytes[report_record_size];
    uint8_t* at(Slice s, int index = 0) { return bytes + s.at(index); }
    const uint8_t* at(Slice s, int index = 0) const { return bytes + s.at(index); }
};

struct ReportTotals {
    uint8_t bytes[report_totals_size];
    uint8_t* at(Slice s, int index = 0) { return bytes + s.at(index); }
    const uint8_t* at(Slice s, int index = 0) const { return bytes + s.at(index); }
};

namespace field {
inline constexpr Slice employee_name{0, 25, 1, 0};
inline constexpr Slice location{25, 10, 1, 0};
inline constexpr Slice week_ending_date{35, 6, 1, 0};
inline constexpr Slice trip_purpose{41, 40, 1, 0};
inline constexpr Slice itinerary_from{81, 8, 7, 0};
inline constexpr Slice itinerary_to{137, 8, 7, 0};
inline constexpr Slice allowable_miles{193, 5, 7, 0};
inline constexpr Slice mileage_rate{228, 3, 1, 3};
inline constexpr Slice hotel{231, 6, 7, 2};
inline constexpr Slice breakfast{273, 6, 7, 2};
inline constexpr Slice lunch{315, 6, 7, 2};
inline constexpr Slice dinner{357, 6, 7, 2};
inline constexpr Slice air_rail_bus{399, 6, 7, 2};
inline constexpr Slice cab_limo{441, 6, 7, 2};
inline constexpr Slice rental_car{483, 6, 7, 2};
inline constexpr Slice parking_tolls{525, 6, 7, 2};
inline constexpr Slice gasoline{567, 6, 7, 2};
inline constexpr Slice telephone{609, 6, 7, 2};
inline constexpr Slice business_conferences{651, 6, 7, 2};
inline constexpr Slice other_a{693, 6, 7, 2};
inline constexpr Slice other_b{735, 6, 7, 2};
inline constexpr Slice other_c{777, 6, 7, 2};
inline constexpr Slice advance_cash{819, 6, 1, 2};
inline constexpr Slice advance_air_fare{825, 6, 1, 2};
inline constexpr Slice advance_other{831, 6, 1, 2};
inline constexpr Slice conference_date{837, 6, 10, 0};
inline constexpr Slice conference_place{897, 10, 10, 0};
inline constexpr Slice conference_names{997, 20, 10, 0};
inline constexpr Slice conference_purpose{1197, 15, 10, 0};
inline constexpr Slice conference_amount{1347, 6, 10, 2};
inline constexpr Slice notes{1407, 65, 4, 0};
inline constexpr Slice day_of_month{1667, 2, 7, 0};

// The fourteen expense lines in record order (line k of the totals).
inline constexpr Slice expense_lines[14] = {
    hotel,      breakfast,     lunch,    dinner,    air_rail_bus,         cab_limo,
    rental_car, parking_tolls, gasoline, telephone, business_conferences, other_a,
    other_b,    other_c};
}  // namespace field

static_assert(field::day_of_month.end() == report_record_size);

namespace field {
// The text fields, blank in a new report, and the fields of digits: between
// them every byte of the record.
inline constexpr Slice text_fields[] = {field::employee_name,    field::location,           field::trip_purpose,
                                        field::itinerary_from,   field::itinerary_to,       field::conference_place,
                                        field::conference_names, field::conference_purpose, field::notes};
inline constexpr Slice digits_fields[] = {field::week_ending_date, field::allowable_miles,
                                          field::mileage_rate,     field::hotel,
                                          field::breakfast,        field::lunch,
                                          field::dinner,           field::air_rail_bus,
                                          field::cab_limo,         field::rental_car,
                                          field::parking_tolls,    field::gasoline,
                                          field::telephone,        field::business_conferences,
                                          field::other_a,          field::other_b,
                                          field::other_c,          field::advance_cash,
                                          field::advance_air_fare, field::advance_other,
                                          field::conference_date,  field::conference_amount,
                                          field::day_of_month};
// The bytes the slices of a list take.
constexpr int bytes_of(const Slice* first, const Slice* last) {
    int n = 0;
    for (; first != last; ++first) n += first->length * first->count;
    return n;
}
static_assert(bytes_of(std::begin(text_fields), std::end(text_fields)) +
                  bytes_of(std::begin(digits_fields), std::end(digits_fields)) ==
              report_record_size);
}  // namespace field

// Offsets the report file fixes, checked against the slices.
static_assert(field::hotel.at(6) == 267 && field::breakfast.offset == 273);  // NOLINT(readability-magic-numbers)
static_assert(field::conference_amount.at(9) == 1401 &&  // NOLINT(readability-magic-numbers)
              field::conference_purpose.at(9) == 1332);  // NOLINT(readability-magic-numbers)

namespace total {
inline constexpr Slice total_miles{0, 5, 1, 0};
inline constexpr Slice mileage_amount{5, 6, 7, 2};
inline constexpr Slice mileage_total{47, 8, 1, 2};
inline constexpr Slice working_space{55, 32, 1, 0};
inline constexpr Slice line_totals{87, 8, 14, 2};
inline constexpr Slice total_expenses{199, 8, 1, 2};
inline constexpr Slice total_advances{207, 8, 1, 2};
inline constexpr Slice balance_due_company{215, 8, 1, 2};
inline constexpr Slice balance_due_employee{223, 8, 1, 2};
inline constexpr Slice daily_totals{231, 8, 7, 2};
}  // namespace total
static_assert(total::daily_totals.end() == report_totals_size);

// A new, empty report: text fields blank, digits fields '0', totals '0'.
void clear_report(ReportRecord& record, ReportTotals& totals);
// The leading bytes of an image replace those of the record; a longer image
// is used only up to 1681 bytes.
void load_report_image(ReportRecord& record, const uint8_t* image, long size);

}  // namespace rovat

// Every help text of the program, in table order.
#include "forms/help.h"
#include "forms/help_table.h"

namespace rovat {

namespace {
// Each text is checked at compile time to be whole lines of 35 characters.
template <int N>
constexpr HelpText lines_of(const char (&text)[N]) {
    // N counts the terminator, so N - 1 is the length of the joined literals: 70 characters give N
    // = 71 and two lines, while one lost space leaves 69, which does not divide by 35 and stops
    // the build. Only the joined length is seen here, so keep each literal at 35 characters
    // itself, or the lines after it shift in the popup. The upper limit of 8 matters because
    // draw_popup puts the top border at row 20 - line_count, so each extra line moves the box up a
    // row.
    static_assert((N - 1) % help_line_length == 0 && (N - 1) / help_line_length >= 1 &&
                  (N - 1) / help_line_length <= 8);
    // The cast cannot lose anything after the check above. The pointer refers to a string literal,
    // which lives as long as the program, so nothing is copied or freed. The length must travel in
    // line_count because draw_popup finds line k at offset 35 * (k - 1) and never looks for a
    // terminator.
    return HelpText{static_cast<uint8_t>((N - 1) / help_line_length), text};
}

// At the limit of eight lines: the top border lands on row 12, the text on rows 13 to 20 and the
// bottom border on row 21. A ninth line would fail the check in lines_of.
constexpr HelpText menu_text = lines_of(
    "Use left or right arrows to move   "
    "highlight to desired menu and press"
    "ENTER, or type in first letter of  "
    "menu.                              "
    "Use up or down arrows to move      "
    "highlight to desired function and  "
    "press ENTER or type in capitalized "
    "letter.                            ");
// The smallest box: one line puts the top border on row 19 and the text on row 20, directly above
// the bottom border.
constexpr HelpText employee_name_text = lines_of("Type in Employee Name.             ");
constexpr HelpText location_text = lines_of("Type in Location or Department.    ");
constexpr HelpText week_ending_date_text = lines_of(
    "Type in Week Ending Date.  MMDDYY  "
    "or YYMMDD.  Do not type slashes.   ");
constexpr HelpText trip_purpose_text = lines_of("Type in purpose of travel/expense. ");
constexpr HelpText day_of_month_text = lines_of(
    "Type in Day of the Month for each  "
    "day included in the report.        ");
// One text serves both itinerary rows of page 1, since the from and the to fields carry the same
// help id.
constexpr HelpText itinerary_text = lines_of("Type in from and to locations.     ");
constexpr HelpText allowable_miles_text = lines_of(
    "Type in allowable miles driven in  "
    "personal vehicle.                  ");
constexpr HelpText hotel_text = lines_of(
    "Type in amount spent on Hotels,    "
    "Motels, and other Lodging.         ");
constexpr HelpText breakfast_text = lines_of(
    "Type in Breakfast expenses         "
    "including taxes and tips.          ");
constexpr HelpText lunch_text = lines_of(
    "Type in Lunch expenses including   "
    "taxes and tips.                    ");
constexpr HelpText dinner_text = lines_of(
    "Type in Dinner expenses including  "
    "taxes and tips.                    ");
constexpr HelpText air_rail_bus_text = lines_of(
    "Type in Air Fare, Railroad, Bus,   "
    "etc. expenses.                     ");
constexpr HelpText cab_limo_text = lines_of(
    "Type in Cab or Limo expenses       "
    "including tips.                    ");
constexpr HelpText rental_car_text = lines_of("Type in all Rental Car expenses.   ");
constexpr HelpText parking_tolls_text = lines_of("Type in Parking and Tolls.         ");
// The first line fills all 35 characters, so it has no trailing blank. None is needed, as the next
// literal starts on a row of its own.
constexpr HelpText gasoline_text = lines_of(
    "Type in Gasoline, oil and any other"
    "rental car expenses.               ");
constexpr HelpText telephone_text = lines_of(
    "Type in Telephone, Telegraph, and  "
    "any other communications expenses. ");
constexpr HelpText business_conferences_text = lines_of(
    "Type in Business Conference Expense"
    "Type in explanation on page 3.     ");
constexpr HelpText other_expenses_text = lines_of(
    "Type in Other expenses.  Use page  "
    "3 notes for explanation.           ");
constexpr HelpText advance_cash_text = lines_of("Type in any cash advances.         ");
constexpr HelpText advance_air_fare_text = lines_of(
    "Type in ticket amount for provided "
    "airline tickets.                   ");
constexpr HelpText advance_other_text = lines_of("Type in any other advances.        ");
constexpr HelpText conference_date_text = lines_of("Type in Date of Conference.        ");
constexpr HelpText conference_place_text = lines_of("Type in Place of Conference.       ");
constexpr HelpText conference_names_text = lines_of(
    "Type in Names and Companies of     "
    "persons included.  Use more than   "
    "one line if necessary.             ");
// The popup does not wrap text. Words are broken by hand, as with the hyphen here, and rewording
// one line means padding it again to 35.
constexpr HelpText conference_purpose_text = lines_of(
    "Type in business purpose of con-   "
    "ference.   Use more than one line  "
    "if necessary.                      ");
constexpr HelpText conference_amount_text = lines_of(
    "Type in amount spent for confer-   "
    "ences. This column must total up   "
    "to the amount in the conference    "
    "line on page 2.  Use separate      "
    "paper, if necessary, for details.  ");
constexpr HelpText notes_text = lines_of(
    "Type in explanation for other      "
    "expenses, or any other notes.      ");
constexpr HelpText rate_text = lines_of(
    "Type in mileage rate in dollars per"
    "mile, for example .655             ");
constexpr HelpText printer_alignment_text = lines_of(
    "Check printer for alignment, press "
    "ENTER when ready.                  ");
}  // namespace

// find_help scans from the first row and returns the first match, so a repeated id would hide the
// later row. The order has no other effect on the result. The last row must stay help_end: it is
// the only thing that stops the scan for an unknown id, and because it is tested before the match,
// 99 cannot be used as the id of a text. A new text needs its id in help.h, its constant above and
// a row here.
const HelpEntry help_table[] = {
    {help_menu, &menu_text},
    {help_employee_name, &employee_name_text},
    {help_location, &location_text},
    {help_week_ending_date, &week_ending_date_text},
    {help_trip_purpose, &trip_purpose_text},
    {help_day_of_month, &day_of_month_text},
    {help_itinerary, &itinerary_text},
    {help_allowable_miles, &allowable_miles_text},
    {help_hotel, &hotel_text},
    {help_breakfast, &breakfast_text},
    {help_lunch, &lunch_text},
    {help_dinner, &dinner_text},
    {help_air_rail_bus, &air_rail_bus_text},
    {help_cab_limo, &cab_limo_text},
    {help_rental_car, &rental_car_text},
    {help_parking_tolls, &parking_tolls_text},
    {help_gasoline, &gasoline_text},
    {help_telephone, &telephone_text},
    {help_business_conferences, &business_conferences_text},
    {help_other_expenses, &other_expenses_text},
    {help_advance_cash, &advance_cash_text},
    {help_advance_air_fare, &advance_air_fare_text},
    {help_advance_other, &advance_other_text},
    {help_conference_date, &conference_date_text},
    {help_conference_place, &conference_place_text},
    {help_conference_names, &conference_names_text},
    {help_conference_purpose, &conference_purpose_text},
    {help_conference_amount, &conference_amount_text},
    {help_notes, &notes_text},
    {help_rate, &rate_text},
    {help_printer_alignment, &printer_alignment_text},
    {help_end, nullptr},
};

}  // namespace rovat

// Help texts keyed by a one-byte id, shown in a boxed popup.
#pragma once
#include <cstdint>

namespace rovat {

class Screen;

// The help ids: the menu's, one per field (or group of fields) and the
// printer alignment's. The values key the help table.
inline constexpr uint8_t help_menu = 1, help_employee_name = 11, help_location = 12, help_week_ending_date = 13,
                         help_trip_purpose = 14, help_day_of_month = 15, help_itinerary = 20, help_allowable_miles = 30,
                         help_hotel = 40, help_breakfast = 50, help_lunch = 51, help_dinner = 52,
                         help_air_rail_bus = 53, help_cab_limo = 54, help_rental_car = 55, help_parking_tolls = 56,
                         help_gasoline = 57, help_telephone = 58, help_business_conferences = 59,
                         help_other_expenses = 60, help_advance_cash = 63, help_advance_air_fare = 64,
                         help_advance_other = 65, help_conference_date = 66, help_conference_place = 67,
                         help_conference_names = 68, help_conference_purpose = 69, help_conference_amount = 70,
                         help_notes = 71, help_rate = 88, help_printer_alignment = 98;

// Shows the popup and waits for one key (consumed); an unknown id shows
// nothing and waits for nothing. Slot A is left alone.
void show_help(Screen& screen, uint8_t id);

}  // namespace rovat

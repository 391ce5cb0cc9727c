#pragma once

#include <QLatin1String>
#include <QString>

// Every key of the preferences store, in one place.
namespace prefkeys {
inline constexpr QLatin1String defaultCallsign("default_callsign");
inline constexpr QLatin1String defaultGridLocation("default_grid_location");
inline constexpr QLatin1String defaultEmail("default_email");
inline constexpr QLatin1String minPassAngle("min_pass_angle");
// Metres above sea level; 0 when absent.
inline constexpr QLatin1String stationHeight("station_height_m");
// Where pass predictions come from: "n2yo", "local" (this computer) or "auto".
inline constexpr QLatin1String predictionSource("prediction_source");
inline constexpr QLatin1String n2yoApiKey("n2yo_api_key");
inline constexpr QLatin1String satellitePrefix("sat_"); // + satellite name
inline constexpr QLatin1String notifEnabled("notif_enabled");
inline constexpr QLatin1String notifSoundEnabled("notif_sound_enabled");
inline constexpr QLatin1String notifVibrationEnabled("notif_vibration_enabled");
inline constexpr QLatin1String notifMinutesBefore("notif_minutes_before");
inline constexpr QLatin1String scheduledNotifications("scheduled_notifications");
// Ids of stored alerts that reached the user (shown, or reported as missed).
inline constexpr QLatin1String deliveredNotifications("delivered_notifications");
// Whether the user was told once that closing the window keeps Kestrova in the tray.
inline constexpr QLatin1String trayNoticeShown("tray_notice_shown");
inline constexpr QLatin1String gridHuntingEnabled("grid_hunting_enabled");
inline constexpr QLatin1String placeWorkedGrids("place_worked_grids");
inline constexpr QLatin1String placeCoverageCircles("place_coverage_circles");
inline constexpr QLatin1String placeGridLines("place_grid_lines");
inline constexpr QLatin1String aprsEnabled("aprs_enabled");
inline constexpr QLatin1String aprsFiApiKey("aprs_fi_api_key");
inline constexpr QLatin1String aprsCallsign("aprs_callsign");
inline constexpr QLatin1String aprsSsidFilter("aprs_ssid_filter");
inline constexpr QLatin1String darkModeEnabled("dark_mode_enabled");
inline constexpr QLatin1String fontScale("font_scale");
inline constexpr QLatin1String languageCode("language_code");
inline constexpr QLatin1String collapsibleQsoList("collapsible_qso_list");
inline constexpr QLatin1String tipsEnabled("tips_enabled");
inline constexpr QLatin1String tipsLastShownMs("tips_last_shown_ms");
inline constexpr QLatin1String tipsWeekStartMs("tips_week_start_ms");
inline constexpr QLatin1String tipsShownThisWeekCount("tips_shown_this_week_count");
inline constexpr QLatin1String tipsShownIds("tips_shown_ids");
inline constexpr QLatin1String firstTimeLaunch("first_time_launch");
inline constexpr QLatin1String sstvEvents("sstv_events");
inline constexpr QLatin1String apiHitCounter("api_hit_counter");
inline constexpr QLatin1String lastResetDate("last_reset_date");
inline constexpr QLatin1String lastApiKey("last_api_key");
inline constexpr QLatin1String usedApiKeysToday("used_api_keys_today");
inline constexpr QLatin1String settingsSaveInFlight("settings_save_in_flight");
inline constexpr QLatin1String settingsAtomicSnapshot("settings_atomic_snapshot");
// Radio and rotator control through Hamlib's rigctld / rotctld.
inline constexpr QLatin1String rigEnabled("rig_enabled");
inline constexpr QLatin1String rigHost("rig_host");
inline constexpr QLatin1String rigPort("rig_port");
inline constexpr QLatin1String rigVfoMode("rig_vfo_mode"); // "split" or "second_vfo"
inline constexpr QLatin1String rigStepSsbHz("rig_step_ssb_hz");
inline constexpr QLatin1String rigStepFmHz("rig_step_fm_hz");
inline constexpr QLatin1String
    rigLinearMode("rig_linear_mode"); // "constant_on_satellite" or "downlink_fixed"
inline constexpr QLatin1String rotatorEnabled("rotator_enabled");
inline constexpr QLatin1String rotatorHost("rotator_host");
inline constexpr QLatin1String rotatorPort("rotator_port");
inline constexpr QLatin1String rotatorAzimuthRange("rotator_azimuth_range"); // "360", "450" or "flip"
inline constexpr QLatin1String rotatorParkAzimuth("rotator_park_azimuth");
inline constexpr QLatin1String rotatorParkElevation("rotator_park_elevation");
inline constexpr QLatin1String rotatorStepDeg("rotator_step_deg");
// JSON object: satellite name -> {downlink_hz, uplink_hz, downlink_offset_hz, uplink_offset_hz}.
inline constexpr QLatin1String radioCorrections("radio_corrections");
// Desktop only: the main window's size and position between runs.
inline constexpr QLatin1String windowGeometry("window_geometry");

inline QString satellite(const QString& name) {
    return QString(satellitePrefix) + name;
}
} // namespace prefkeys

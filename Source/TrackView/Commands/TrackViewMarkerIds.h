// The menu command ids of the marker and cue-point commands, shared by their handlers and the
// ruler's context menu.
#pragma once

enum TrackViewMarkerCommand : int {
    kCmdAddMarker = 6343,
    kCmdAddChapter = 6344,
    kCmdChapter = 6345,
    kCmdRenameMarker = 6350,
    kCmdDeleteMarker = 6351,
    kCmdConvertMarkers = 6352,
    // One id per cart tag, or per tag pair (every second id) when a time selection is visible.
    kCmdFirstCartMarker = 6353,
    kCmdLastCartMarker = 6373,
    kCmdAddCuePoint = 6374,
    kCmdRenameCuePoint = 6375,
    kCmdDeleteCuePoint = 6376,
    kCmdAddRadMarker = 6377,
};

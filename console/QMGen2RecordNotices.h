// QMGen2RecordNotices.h - what the records tell the operator, on the main
// panel: a line per file not written in the message box, after the
// outcome's own text, which stays as it is; and the same with which file
// and why in red beside it (PANEL_RECORD_STATUS), which each run's begin
// empties.
#pragma once

// Start-up: installs these as the records' notices (records/RecordNotices.h).
void QMGen2RecordNotices_Install(void);

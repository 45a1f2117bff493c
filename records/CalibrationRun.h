// CalibrationRun.h - what follows the end of a calibration run: it gathers,
// from the calibration's events, what the running procedure reaches
// (RunFacts.h). When a run begins it reads the settings file once (the
// "Certificate Storage Location" and the operator's and product's
// particulars: the run's record and certificate use this copy). When the
// run ends with a location set, it completes the facts (the moment, the
// outcome) and hands them to the record (CalibrationRecord_Write), which
// writes the certificate of a done or unknown run and then the row, so that
// the row carries the number that the certificate got. With the location
// empty (the default) nothing is written and nothing shows.
//
// User-interface thread only; not reentrant.
#pragma once

#include "calibration/CalibrationEvents.h"
#include "records/RunFacts.h"

// The listener: start-up registers it once with calibration::AddEventListener.
void CalibrationRun_OnEvent(const CalibrationEvent &event);

// The facts of the run in progress, or of the last one that ended; its
// certificate's number is there once this listener has had the run's
// CAL_EVENT_END (a listener registered after it reads it then). Valid until
// the next CAL_EVENT_BEGIN.
const CalibrationRun &CalibrationRun_Facts(void);

// Now, as local time with its offset from UTC ("2024-05-02T14:03:27+02:00",
// as the record writes it) and as its day ("20240502"); both "" when the
// clock cannot be read.
void CalibrationRecord_Now(char (&iso)[96], char (&day)[40]);

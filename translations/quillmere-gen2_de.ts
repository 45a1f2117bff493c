<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>QMGen2AboutPanel</name>
    <message>
        <source>About Quillmere Gen2 Calibration</source>
        <translation>Über Quillmere Gen2 Kalibrierung</translation>
    </message>
    <message>
        <source>Quillmere Gen2 Calibration</source>
        <translation>Quillmere Gen2 Kalibrierung</translation>
    </message>
    <message>
        <source>Software version</source>
        <translation>Softwareversion</translation>
    </message>
    <message>
        <source>Firmware version</source>
        <translation>Firmwareversion</translation>
    </message>
    <message>
        <source>Contact information</source>
        <translation>Kontaktinformationen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
</context>
<context>
    <name>QMGen2LogPanel</name>
    <message>
        <source>Session Log</source>
        <translation>Sitzungsprotokoll</translation>
    </message>
    <message>
        <source>&amp;Search:</source>
        <translation>S&amp;uchen:</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Shows only the lines that hold this text (capitals and small letters alike)</source>
        <translation>Zeigt nur die Zeilen, die diesen Text enthalten (Groß- und Kleinbuchstaben gleich)</translation>
    </message>
    <message>
        <source>port, procedure, certificate, error...</source>
        <translation>Port, Ablauf, Zertifikat, Fehler...</translation>
    </message>
    <message>
        <source>Lines shown</source>
        <translation>Angezeigte Zeilen</translation>
    </message>
    <message>
        <source>Session log</source>
        <translation>Sitzungsprotokoll</translation>
    </message>
    <message>
        <source>Log file</source>
        <translation>Protokolldatei</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Copy the lines shown, for an e-mail to support</source>
        <translation>Die angezeigten Zeilen kopieren, für eine E-Mail an den Support</translation>
    </message>
    <message>
        <source>C&amp;opy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Close the session log; it goes on being kept</source>
        <translation>Das Sitzungsprotokoll schließen; es wird weiter geführt</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
</context>
<context>
    <name>QMGen2StationPanel</name>
    <message>
        <source>Station Details</source>
        <translation>Stationsdaten</translation>
    </message>
    <message>
        <source>Operator&apos;s na&amp;me:</source>
        <translation>Name des &amp;Bedieners:</translation>
    </message>
    <message>
        <source>Operator&apos;s name</source>
        <translation>Name des Bedieners</translation>
    </message>
    <message>
        <source>The name of the technician who calibrates, as the calibration record names them</source>
        <translation>Der Name des Technikers, der kalibriert, wie ihn das Kalibrierprotokoll nennt</translation>
    </message>
    <message>
        <source>P&amp;roduct&apos;s name:</source>
        <translation>&amp;Produktname:</translation>
    </message>
    <message>
        <source>Product&apos;s name</source>
        <translation>Produktname</translation>
    </message>
    <message>
        <source>The product being calibrated, for the calibration record</source>
        <translation>Das kalibrierte Produkt, für das Kalibrierprotokoll</translation>
    </message>
    <message>
        <source>Part &amp;number:</source>
        <translation>&amp;Teilenummer:</translation>
    </message>
    <message>
        <source>Part number</source>
        <translation>Teilenummer</translation>
    </message>
    <message>
        <source>The product&apos;s part number, for the calibration record</source>
        <translation>Die Teilenummer des Produkts, für das Kalibrierprotokoll</translation>
    </message>
    <message>
        <source>Certificate storage &amp;location:</source>
        <translation>&amp;Speicherort der Zertifikate:</translation>
    </message>
    <message>
        <source>Certificate storage location</source>
        <translation>Speicherort der Zertifikate</translation>
    </message>
    <message>
        <source>The folder for the calibration record and the certificates; empty: none are written</source>
        <translation>Der Ordner für das Kalibrierprotokoll und die Zertifikate; leer: es wird nichts geschrieben</translation>
    </message>
    <message>
        <source>Choose the certificate storage location in a folder chooser</source>
        <translation>Den Speicherort der Zertifikate in einer Ordnerauswahl wählen</translation>
    </message>
    <message>
        <source>Choose the folder in a folder chooser</source>
        <translation>Den Ordner in einer Ordnerauswahl wählen</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Durchsuchen...</translation>
    </message>
    <message>
        <source>Approach:</source>
        <translation>Vorgehen:</translation>
    </message>
    <message>
        <source>Approach</source>
        <translation>Vorgehen</translation>
    </message>
    <message>
        <source>How the solution calibration moves the reading: as specified (the fixed stages) or quick (learns how far a step moves the device)</source>
        <translation>Wie die Lösungskalibrierung den Messwert bewegt: nach Vorgabe (die festen Stufen) oder schnell (lernt, wie weit ein Schritt das Gerät bewegt)</translation>
    </message>
    <message>
        <source>as specified</source>
        <translation>nach Vorgabe</translation>
    </message>
    <message>
        <source>Choose the other approach: as specified or quick</source>
        <translation>Das andere Vorgehen wählen: nach Vorgabe oder schnell</translation>
    </message>
    <message>
        <source>Choose the other approach: as specified (the fixed stages) or quick (learns how far a step moves the device)</source>
        <translation>Das andere Vorgehen wählen: nach Vorgabe (die festen Stufen) oder schnell (lernt, wie weit ein Schritt das Gerät bewegt)</translation>
    </message>
    <message>
        <source>C&amp;hange</source>
        <translation>Ä&amp;ndern</translation>
    </message>
    <message>
        <source>Station details message</source>
        <translation>Meldung der Stationsdaten</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Check the values and save the changed ones in the settings file</source>
        <translation>Die Werte prüfen und die geänderten in der Einstellungsdatei speichern</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Close without saving anything</source>
        <translation>Schließen, ohne etwas zu speichern</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Re&amp;ference meter ID:</source>
        <translation>&amp;Referenzmessgerät:</translation>
    </message>
    <message>
        <source>Reference meter ID</source>
        <translation>Referenzmessgerät</translation>
    </message>
    <message>
        <source>The current meter with which the solution current is measured, as its own calibration names it; the certificates of solution calibrations name it</source>
        <translation>Das Strommessgerät, mit dem der Lösungsstrom gemessen wird, so wie seine eigene Kalibrierung es nennt; die Zertifikate der Lösungskalibrierungen nennen es</translation>
    </message>
    <message>
        <source>Reference meter d&amp;ue date:</source>
        <translation>Referenz &amp;fällig am:</translation>
    </message>
    <message>
        <source>Reference meter due date</source>
        <translation>Referenz fällig am</translation>
    </message>
    <message>
        <source>YYYY-MM-DD</source>
        <translation>JJJJ-MM-TT</translation>
    </message>
    <message>
        <source>The day by which the reference meter is to be calibrated again, YYYY-MM-DD; after it, a solution calibration does not PASS</source>
        <translation>Der Tag, bis zu dem das Referenzmessgerät wieder zu kalibrieren ist, JJJJ-MM-TT; danach ergibt eine Lösungskalibrierung kein PASS</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>Seriennummer:</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>Whether a calibration starts only with the unit&apos;s serial number entered or scanned on the main panel</source>
        <translation>Ob eine Kalibrierung nur mit der im Hauptfenster eingegebenen oder gescannten Seriennummer des Geräts beginnt</translation>
    </message>
    <message>
        <source>optional</source>
        <translation>freiwillig</translation>
    </message>
    <message>
        <source>Choose whether a calibration needs the unit&apos;s serial number</source>
        <translation>Wählen, ob eine Kalibrierung die Seriennummer des Geräts braucht</translation>
    </message>
    <message>
        <source>Chan&amp;ge</source>
        <translation>&amp;Wechseln</translation>
    </message>
    <message>
        <source>Overdue reference:</source>
        <translation>Überfällige Referenz:</translation>
    </message>
    <message>
        <source>Overdue reference</source>
        <translation>Überfällige Referenz</translation>
    </message>
    <message>
        <source>What the certificate of a solution calibration says when the reference meter is past its due date</source>
        <translation>Was das Zertifikat einer Lösungskalibrierung sagt, wenn das Referenzmessgerät überfällig ist</translation>
    </message>
    <message>
        <source>not PASS (the certificate says FAIL)</source>
        <translation>kein PASS (das Zertifikat sagt FAIL)</translation>
    </message>
    <message>
        <source>Choose whether a run with an overdue reference meter may pass, marked reference overdue</source>
        <translation>Wählen, ob ein Lauf mit überfälligem Referenzmessgerät bestehen darf, als Referenz überfällig gekennzeichnet</translation>
    </message>
    <message>
        <source>Choose whether a run with an overdue reference meter may pass, marked &quot;reference overdue&quot;</source>
        <translation>Wählen, ob ein Lauf mit überfälligem Referenzmessgerät bestehen darf, gekennzeichnet mit „Referenz überfällig“</translation>
    </message>
    <message>
        <source>Ch&amp;ange</source>
        <translation>&amp;Umstellen</translation>
    </message>
</context>
<context>
    <name>QMGen2Texts</name>
    <message>
        <source>%s: no fault.</source>
        <translation>%s: kein Fehler.</translation>
    </message>
    <message>
        <source>%s is a symbolic link; the program does not read or write through links.</source>
        <translation>%s ist ein symbolischer Link; das Programm liest und schreibt nicht über Links.</translation>
    </message>
    <message>
        <source>%s has more than one name (hard links); the program does not rewrite it.</source>
        <translation>%s hat mehr als einen Namen (harte Links); das Programm schreibt die Datei nicht neu.</translation>
    </message>
    <message>
        <source>%s is not a regular file.</source>
        <translation>%s ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>%s may not be written (read-only, or no permission in its folder).</source>
        <translation>%s darf nicht geschrieben werden (schreibgeschützt oder keine Berechtigung in ihrem Ordner).</translation>
    </message>
    <message>
        <source>%s cannot be written: its folder does not exist.</source>
        <translation>%s kann nicht geschrieben werden: ihr Ordner existiert nicht.</translation>
    </message>
    <message>
        <source>%s could not be written whole (the disk may be full); it keeps its old content.</source>
        <translation>%s konnte nicht vollständig geschrieben werden (der Datenträger ist vielleicht voll); die Datei behält ihren alten Inhalt.</translation>
    </message>
    <message>
        <source>%s is held by another station; try again.</source>
        <translation>%s wird von einer anderen Station gehalten; versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>%s does not exist.</source>
        <translation>%s existiert nicht.</translation>
    </message>
    <message>
        <source>%s could not be opened, read or written.</source>
        <translation>%s konnte nicht geöffnet, gelesen oder geschrieben werden.</translation>
    </message>
    <message>
        <source>Connecting to device...Please wait...</source>
        <translation>Verbindung zum Gerät wird hergestellt...Bitte warten...</translation>
    </message>
    <message>
        <source>Device is now connected</source>
        <translation>Gerät ist jetzt verbunden</translation>
    </message>
    <message>
        <source>Error: Unable to connect to a device.</source>
        <translation>Fehler: Keine Verbindung zu einem Gerät möglich.</translation>
    </message>
    <message>
        <source>Device is now disconnected.</source>
        <translation>Gerät ist jetzt getrennt.</translation>
    </message>
    <message>
        <source>Blank Calibration...Please wait...</source>
        <translation>Blindwertkalibrierung...Bitte warten...</translation>
    </message>
    <message>
        <source>Solution Calibration...Please wait...</source>
        <translation>Lösungskalibrierung...Bitte warten...</translation>
    </message>
    <message>
        <source>Blank Calibration was done successfully.</source>
        <translation>Blindwertkalibrierung wurde erfolgreich durchgeführt.</translation>
    </message>
    <message>
        <source>Solution Calibration was done successfully.</source>
        <translation>Lösungskalibrierung wurde erfolgreich durchgeführt.</translation>
    </message>
    <message>
        <source>Blank Calibration was stopped by the user.</source>
        <translation>Blindwertkalibrierung wurde vom Benutzer gestoppt.</translation>
    </message>
    <message>
        <source>Solution Calibration was stopped by the user.</source>
        <translation>Lösungskalibrierung wurde vom Benutzer gestoppt.</translation>
    </message>
    <message>
        <source>Unable to communicate with QMG2 device.</source>
        <translation>Keine Kommunikation mit dem QMG2-Gerät möglich.</translation>
    </message>
    <message>
        <source>Unable to communicate with QM2 device.</source>
        <translation>Keine Kommunikation mit dem QM2-Gerät möglich.</translation>
    </message>
    <message>
        <source>The device refused %s: &quot;%s&quot;</source>
        <translation>Das Gerät hat %s abgelehnt: „%s“</translation>
    </message>
    <message>
        <source>The device&apos;s answer to %s is not a reading: &quot;%s&quot;</source>
        <translation>Die Antwort des Geräts auf %s ist kein Messwert: „%s“</translation>
    </message>
    <message>
        <source>The device sent a line that answers no request (before or during %s): &quot;%s&quot;</source>
        <translation>Das Gerät hat eine Zeile gesendet, die auf keine Anfrage antwortet (vor oder während %s): „%s“</translation>
    </message>
    <message>
        <source>The device&apos;s blank value (GB) is %d: run the blank calibration again before the solution calibration.</source>
        <translation>Der Blindwert des Geräts (GB) ist %d: führen Sie die Blindwertkalibrierung vor der Lösungskalibrierung erneut durch.</translation>
    </message>
    <message>
        <source>The device&apos;s blank value (GB) is %u, not below the %u counts of the solution current: check the current entered and run the blank calibration again.</source>
        <translation>Der Blindwert des Geräts (GB) ist %u und damit nicht unter den %u Counts des Lösungsstroms: prüfen Sie den eingegebenen Strom und führen Sie die Blindwertkalibrierung erneut durch.</translation>
    </message>
    <message>
        <source>unknown: the device may have saved; check it before use</source>
        <translation>unbekannt: das Gerät hat möglicherweise gespeichert; prüfen Sie es vor dem Gebrauch</translation>
    </message>
    <message>
        <source>Calibration record not written: </source>
        <translation>Kalibrierprotokoll nicht geschrieben: </translation>
    </message>
    <message>
        <source>Calibration certificate not written: </source>
        <translation>Kalibrierzertifikat nicht geschrieben: </translation>
    </message>
    <message>
        <source>Calibration Error Message</source>
        <translation>Kalibrierfehler</translation>
    </message>
    <message>
        <source>Error when setting calibration values.</source>
        <translation>Fehler beim Einstellen der Kalibrierwerte.</translation>
    </message>
    <message>
        <source>Solution Calibration</source>
        <translation>Lösungskalibrierung</translation>
    </message>
    <message>
        <source>Error: Solution Current string entered is invalid.</source>
        <translation>Fehler: Der eingegebene Lösungsstrom ist ungültig.</translation>
    </message>
    <message>
        <source>Error: Solution Current is too high or too low.</source>
        <translation>Fehler: Der Lösungsstrom ist zu hoch oder zu niedrig.</translation>
    </message>
    <message>
        <source>reading %u</source>
        <translation>Messwert %u</translation>
    </message>
    <message>
        <source>target %u</source>
        <translation>Ziel %u</translation>
    </message>
    <message>
        <source>limit %u</source>
        <translation>Grenze %u</translation>
    </message>
    <message>
        <source>QM2 Software Version: %s</source>
        <translation>QM2-Softwareversion: %s</translation>
    </message>
    <message>
        <source>QM2 Firmware Version: %s</source>
        <translation>QM2-Firmwareversion: %s</translation>
    </message>
    <message>
        <source>%s must be a single line: remove the line break.</source>
        <translation>%s muss eine einzige Zeile sein: entfernen Sie den Zeilenumbruch.</translation>
    </message>
    <message>
        <source>%s cannot contain a tab, a form feed or another control character, nor a line or paragraph separator.</source>
        <translation>%s darf keinen Tabulator, keinen Seitenvorschub und kein anderes Steuerzeichen enthalten, auch kein Zeilen- oder Absatztrennzeichen.</translation>
    </message>
    <message>
        <source>%s is not valid UTF-8 text: type it again.</source>
        <translation>%s ist kein gültiger UTF-8-Text: geben Sie den Wert erneut ein.</translation>
    </message>
    <message>
        <source>%s in the settings file is not valid UTF-8 text; it is kept as it is until you change it.</source>
        <translation>%s in der Einstellungsdatei ist kein gültiger UTF-8-Text; der Wert bleibt erhalten, bis Sie ihn ändern.</translation>
    </message>
    <message>
        <source>%s is too long: at most %d bytes (a letter outside A to Z takes 2 to 4 bytes).</source>
        <translation>%s ist zu lang: höchstens %d Bytes (ein Buchstabe außerhalb von A bis Z belegt 2 bis 4 Bytes).</translation>
    </message>
    <message>
        <source>The settings file can grow by %d more bytes only, and these values need %d: shorten them.</source>
        <translation>Die Einstellungsdatei kann nur noch um %d Bytes wachsen, diese Werte brauchen %d: kürzen Sie sie.</translation>
    </message>
    <message>
        <source>%s cannot contain &quot;%s&quot;, which the settings file uses as a key.</source>
        <translation>%s darf „%s“ nicht enthalten, die Einstellungsdatei verwendet es als Schlüssel.</translation>
    </message>
    <message>
        <source>Certificate Storage Location: the folder does not exist.</source>
        <translation>Speicherort der Zertifikate: der Ordner existiert nicht.</translation>
    </message>
    <message>
        <source>Certificate Storage Location: this is not a folder.</source>
        <translation>Speicherort der Zertifikate: dies ist kein Ordner.</translation>
    </message>
    <message>
        <source>Certificate Storage Location: no file can be created in this folder.</source>
        <translation>Speicherort der Zertifikate: in diesem Ordner kann keine Datei angelegt werden.</translation>
    </message>
    <message>
        <source>The settings file could not be saved, and no value was changed: %s</source>
        <translation>Die Einstellungsdatei konnte nicht gespeichert werden, kein Wert wurde geändert: %s</translation>
    </message>
    <message>
        <source>A calibration is running: the details can be saved when it has ended.</source>
        <translation>Eine Kalibrierung läuft: die Angaben können gespeichert werden, wenn sie beendet ist.</translation>
    </message>
    <message>
        <source>The folder could not be chosen: its path may be longer than %d characters.</source>
        <translation>Der Ordner konnte nicht gewählt werden: sein Pfad ist vielleicht länger als %d Zeichen.</translation>
    </message>
    <message>
        <source>Certificate Storage Location</source>
        <translation>Speicherort der Zertifikate</translation>
    </message>
    <message>
        <source>Operator&apos;s Name</source>
        <translation>Name des Bedieners</translation>
    </message>
    <message>
        <source>Product&apos;s Name</source>
        <translation>Produktname</translation>
    </message>
    <message>
        <source>Part Number</source>
        <translation>Teilenummer</translation>
    </message>
    <message>
        <source>Verify Records</source>
        <translation>Protokolle prüfen</translation>
    </message>
    <message>
        <source>No Certificate Storage Location is set (Station &gt; Details...): there are no records to verify.</source>
        <translation>Es ist kein Speicherort der Zertifikate festgelegt (Station &gt; Details...): es gibt keine Protokolle zu prüfen.</translation>
    </message>
    <message>
        <source>Operator: %s · Product: %s · %s · %s</source>
        <translation>Bediener: %s · Produkt: %s · %s · %s</translation>
    </message>
    <message>
        <source>not set</source>
        <translation>nicht festgelegt</translation>
    </message>
    <message>
        <source>part number not set</source>
        <translation>Teilenummer nicht festgelegt</translation>
    </message>
    <message>
        <source>records: %s</source>
        <translation>Protokoll: %s</translation>
    </message>
    <message>
        <source>records off</source>
        <translation>kein Protokoll</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>No PDF viewer could be started for the manual %s. Open this file with a PDF viewer of your choice.</source>
        <translation>Für das Handbuch %s konnte kein PDF-Betrachter gestartet werden. Öffnen Sie die Datei mit einem PDF-Betrachter Ihrer Wahl.</translation>
    </message>
    <message>
        <source>Quillmere Gen2 Calibration</source>
        <translation>Quillmere Gen2 Kalibrierung</translation>
    </message>
    <message>
        <source>The program cannot start: its working folder cannot be found.</source>
        <translation>Das Programm kann nicht starten: sein Arbeitsordner ist nicht zu finden.</translation>
    </message>
    <message>
        <source>The program cannot start: %s is in the way of the instance lock (it is not a plain file of its own). Remove it and start again.</source>
        <translation>Das Programm kann nicht starten: %s steht der Instanzsperre im Weg (es ist keine einfache Datei des Programms). Entfernen Sie es und starten Sie erneut.</translation>
    </message>
    <message>
        <source>The program cannot start: no permission to create the instance lock %s. The working folder and its files must be writable for you.</source>
        <translation>Das Programm kann nicht starten: keine Berechtigung, die Instanzsperre %s anzulegen. Der Arbeitsordner und seine Dateien müssen für Sie beschreibbar sein.</translation>
    </message>
    <message>
        <source>The program cannot start: the instance lock %s cannot be created.</source>
        <translation>Das Programm kann nicht starten: die Instanzsperre %s kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>The program cannot start: the main panel cannot be loaded from %s. The file is missing or damaged.</source>
        <translation>Das Programm kann nicht starten: das Hauptfenster kann nicht aus %s geladen werden. Die Datei fehlt oder ist beschädigt.</translation>
    </message>
    <message>
        <source>The settings file cannot be read: %s The program runs without its stored values (COM port, names, currents) until the file is mended.</source>
        <translation>Die Einstellungsdatei kann nicht gelesen werden: %s Das Programm läuft ohne seine gespeicherten Werte (COM-Port, Namen, Ströme), bis die Datei repariert ist.</translation>
    </message>
    <message>
        <source>The program already runs in the folder %s, but its window was not brought to the front: the program that listens for that request belongs to another user, and nothing was sent to it. Use another working folder, or ask that user to end the program.</source>
        <translation>Das Programm läuft bereits im Ordner %s, sein Fenster wurde aber nicht in den Vordergrund geholt: das Programm, das auf diese Anfrage wartet, gehört einem anderen Benutzer, und es wurde nichts an es gesendet. Verwenden Sie einen anderen Arbeitsordner, oder bitten Sie diesen Benutzer, das Programm zu beenden.</translation>
    </message>
    <message>
        <source>as specified</source>
        <translation>nach Vorgabe</translation>
    </message>
    <message>
        <source>quick</source>
        <translation>schnell</translation>
    </message>
    <message>
        <source>quick, then as specified</source>
        <translation>schnell, dann nach Vorgabe</translation>
    </message>
    <message>
        <source>Check the serial cable and that the test board is powered, then press Disconnect and Connect again.</source>
        <translation>Prüfen Sie das serielle Kabel und ob die Testplatine versorgt ist, dann drücken Sie Trennen und wieder Verbinden.</translation>
    </message>
    <message>
        <source>Check the serial cable and that the test board is powered, then press Connect again.</source>
        <translation>Prüfen Sie das serielle Kabel und ob die Testplatine versorgt ist, dann drücken Sie erneut Verbinden.</translation>
    </message>
    <message>
        <source>The reading did not reach its band within the adjustment limit (70 steps in one direction, or 10 single steps at the end): check that the sensor is in the right solution and its reading is steady, then run the calibration again.</source>
        <translation>Der Messwert hat sein Band innerhalb der Einstellgrenze nicht erreicht (70 Schritte in eine Richtung oder 10 Einzelschritte am Ende): prüfen Sie, ob der Sensor in der richtigen Lösung ist und sein Messwert stabil ist, dann führen Sie die Kalibrierung erneut durch.</translation>
    </message>
    <message>
        <source>Type the measured current in mA with a point as the decimal mark, for example 14.9.</source>
        <translation>Geben Sie den gemessenen Strom in mA mit einem Punkt als Dezimalzeichen ein, zum Beispiel 14.9.</translation>
    </message>
    <message>
        <source>The solution current must lie from 6.0 to 19.5 mA: measure it again and type the value you read.</source>
        <translation>Der Lösungsstrom muss zwischen 6.0 und 19.5 mA liegen: messen Sie ihn erneut und geben Sie den abgelesenen Wert ein.</translation>
    </message>
    <message>
        <source>%s — Quillmere Gen2 Calibration</source>
        <translation>%s — Quillmere Gen2 Kalibrierung</translation>
    </message>
    <message>
        <source>QuillmereGen2 %s
</source>
        <translation>QuillmereGen2 %s
</translation>
    </message>
    <message>
        <source>The device acknowledged %s and then sent &quot;%s&quot;: the save is not confirmed. Calibrate again.</source>
        <translation>Das Gerät hat %s bestätigt und dann „%s“ gesendet: das Speichern ist nicht bestätigt. Kalibrieren Sie erneut.</translation>
    </message>
    <message>
        <source>After the save the device reads %s, outside the accepted %u to %u. Calibrate again.</source>
        <translation>Nach dem Speichern misst das Gerät %s, außerhalb des angenommenen Bereichs von %u bis %u. Kalibrieren Sie erneut.</translation>
    </message>
    <message>
        <source>The device acknowledged the save but could not be read back: %s Check the device and calibrate again.</source>
        <translation>Das Gerät hat das Speichern bestätigt, konnte aber nicht zurückgelesen werden: %s Prüfen Sie das Gerät und kalibrieren Sie erneut.</translation>
    </message>
    <message>
        <source>
Blank Calibration failed: %s</source>
        <translation>
Blindwertkalibrierung fehlgeschlagen: %s</translation>
    </message>
    <message>
        <source>
Solution Calibration failed: %s</source>
        <translation>
Lösungskalibrierung fehlgeschlagen: %s</translation>
    </message>
    <message>
        <source>Session started: QuillmereGen2 %s in %s</source>
        <translation>Sitzung begonnen: QuillmereGen2 %s in %s</translation>
    </message>
    <message>
        <source>Session ended</source>
        <translation>Sitzung beendet</translation>
    </message>
    <message>
        <source>Connected: %s, %d baud, firmware %s</source>
        <translation>Verbunden: %s, %d Baud, Firmware %s</translation>
    </message>
    <message>
        <source>Disconnected: %s</source>
        <translation>Getrennt: %s</translation>
    </message>
    <message>
        <source>Connect failed: %s</source>
        <translation>Verbinden fehlgeschlagen: %s</translation>
    </message>
    <message>
        <source>%s: %s; approach: %s; as found %s, as left %s; certificate: %s</source>
        <translation>%s: %s; Vorgehen: %s; vorgefunden %s, hinterlassen %s; Zertifikat: %s</translation>
    </message>
    <message>
        <source>Blank Calibration</source>
        <translation>Blindwertkalibrierung</translation>
    </message>
    <message>
        <source>Solution Calibration at %s mA</source>
        <translation>Lösungskalibrierung bei %s mA</translation>
    </message>
    <message>
        <source>done</source>
        <translation>durchgeführt</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>gestoppt</translation>
    </message>
    <message>
        <source>failed (%s)</source>
        <translation>fehlgeschlagen (%s)</translation>
    </message>
    <message>
        <source>unknown (%s)</source>
        <translation>unbekannt (%s)</translation>
    </message>
    <message>
        <source>not read</source>
        <translation>nicht gelesen</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keines</translation>
    </message>
    <message>
        <source>Error: %s</source>
        <translation>Fehler: %s</translation>
    </message>
    <message>
        <source>%d of %d lines</source>
        <translation>%d von %d Zeilen</translation>
    </message>
    <message>
        <source>The same lines are kept in %s, with the lines before its last megabyte in %s.1.</source>
        <translation>Dieselben Zeilen stehen in %s, die Zeilen vor seinem letzten Megabyte in %s.1.</translation>
    </message>
    <message>
        <source>Solution approach: %s</source>
        <translation>Vorgehen der Lösungskalibrierung: %s</translation>
    </message>
    <message>
        <source>Blank Calibration: %s, step %d</source>
        <translation>Blindwertkalibrierung: %s, Schritt %d</translation>
    </message>
    <message>
        <source>Solution Calibration, %s: %s, step %d</source>
        <translation>Lösungskalibrierung, %s: %s, Schritt %d</translation>
    </message>
    <message>
        <source>Tried %s.</source>
        <translation>Versucht: %s.</translation>
    </message>
    <message>
        <source>%s at %d baud: %s</source>
        <translation>%s mit %d Baud: %s</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>keine Antwort</translation>
    </message>
    <message>
        <source>answered, but not as a QMG2</source>
        <translation>hat geantwortet, aber nicht als QMG2</translation>
    </message>
    <message>
        <source>cannot be opened (in use by another program?)</source>
        <translation>kann nicht geöffnet werden (von einem anderen Programm belegt?)</translation>
    </message>
    <message>
        <source>No serial port was found: connect the instrument&apos;s serial cable or USB serial adapter, then press Connect again.</source>
        <translation>Es wurde kein serieller Port gefunden: schließen Sie das serielle Kabel oder den USB-Seriell-Adapter des Geräts an, dann drücken Sie erneut Verbinden.</translation>
    </message>
    <message>
        <source>You are not a member of the group %s, which may use %s: run &quot;sudo usermod -a -G %s $USER&quot;, log out and in again, then press Connect.</source>
        <translation>Sie sind nicht Mitglied der Gruppe %s, die %s benutzen darf: führen Sie „sudo usermod -a -G %s $USER“ aus, melden Sie sich ab und wieder an, dann drücken Sie Verbinden.</translation>
    </message>
    <message>
        <source>Automatic search</source>
        <translation>Automatische Suche</translation>
    </message>
    <message>
        <source>%s (%s)</source>
        <translation>%s (%s)</translation>
    </message>
    <message>
        <source>%d baud, firmware %s</source>
        <translation>%d Baud, Firmware %s</translation>
    </message>
    <message>
        <source>Reference meter overdue: the certificate says %s</source>
        <translation>Referenzmessgerät überfällig: das Zertifikat sagt %s</translation>
    </message>
    <message>
        <source>Enter or scan the unit&apos;s serial number before the calibration: Station Details require one.</source>
        <translation>Vor der Kalibrierung die Seriennummer des Geräts eingeben oder scannen: die Stationsdaten verlangen eine.</translation>
    </message>
    <message>
        <source>The serial number must be one line of UTF-8 text without control characters, at most %d bytes.</source>
        <translation>Die Seriennummer muss eine Zeile UTF-8-Text ohne Steuerzeichen sein, höchstens %d Bytes.</translation>
    </message>
    <message>
        <source>Serial number %s: the next calibrations are of this unit.</source>
        <translation>Seriennummer %s: die nächsten Kalibrierungen gelten diesem Gerät.</translation>
    </message>
    <message>
        <source>Reference Meter ID</source>
        <translation>Referenzmessgerät</translation>
    </message>
    <message>
        <source>Reference Meter Due Date</source>
        <translation>Fälligkeit des Referenzmessgeräts</translation>
    </message>
    <message>
        <source>Reference Meter Due Date must be a date written YYYY-MM-DD (for example 2027-03-31), or empty.</source>
        <translation>Die Fälligkeit des Referenzmessgeräts muss ein Datum in der Form JJJJ-MM-TT sein (zum Beispiel 2027-03-31), oder leer.</translation>
    </message>
    <message>
        <source>Reference Meter Due Date needs the Reference Meter ID that it belongs to.</source>
        <translation>Die Fälligkeit des Referenzmessgeräts braucht das Referenzmessgerät, zu dem sie gehört.</translation>
    </message>
    <message>
        <source>The change could not be entered in the audit trail in %s, so nothing was saved: %s</source>
        <translation>Die Änderung konnte nicht in den Änderungsnachweis in %s eingetragen werden, daher wurde nichts gespeichert: %s</translation>
    </message>
    <message>
        <source>The change could not be entered in the audit trail in %s, and the settings file could not be put back: %s</source>
        <translation>Die Änderung konnte nicht in den Änderungsnachweis in %s eingetragen werden, und die Einstellungsdatei konnte nicht zurückgesetzt werden: %s</translation>
    </message>
    <message>
        <source>required before each calibration</source>
        <translation>vor jeder Kalibrierung verlangt</translation>
    </message>
    <message>
        <source>optional</source>
        <translation>freiwillig</translation>
    </message>
    <message>
        <source>not PASS (the certificate says FAIL)</source>
        <translation>kein PASS (das Zertifikat sagt FAIL)</translation>
    </message>
    <message>
        <source>allowed, marked &quot;reference overdue&quot;</source>
        <translation>erlaubt, gekennzeichnet mit „Referenz überfällig“</translation>
    </message>
    <message>
        <source>(no date)</source>
        <translation>(kein Datum)</translation>
    </message>
    <message>
        <source>Operator: %s · Product: %s · %s · %s · reference %s due %s</source>
        <translation>Bediener: %s · Produkt: %s · %s · %s · Referenz %s fällig am %s</translation>
    </message>
    <message>
        <source>Operator: %s · Product: %s · %s · %s · reference %s overdue since %s</source>
        <translation>Bediener: %s · Produkt: %s · %s · %s · Referenz %s überfällig seit %s</translation>
    </message>
    <message>
        <source>%s may be read by other users; a key that others can read proves nothing. Make it readable by this user alone (chmod 600), or remove it to make a new one.</source>
        <translation>%s kann von anderen Benutzern gelesen werden; ein Schlüssel, den andere lesen können, beweist nichts. Machen Sie ihn nur für diesen Benutzer lesbar (chmod 600), oder entfernen Sie ihn, um einen neuen zu erzeugen.</translation>
    </message>
    <message>
        <source>%s is not a station key of this program; move it away to make a new one.</source>
        <translation>%s ist kein Stationsschlüssel dieses Programms; verschieben Sie die Datei, um einen neuen zu erzeugen.</translation>
    </message>
    <message>
        <source>%s: the station&apos;s signing key could not be made or used.</source>
        <translation>%s: Der Signaturschlüssel der Station konnte nicht erzeugt oder verwendet werden.</translation>
    </message>
    <message>
        <source>%s is not a calibration record: its first line is not the record&apos;s header. Move it away; the record begins anew.</source>
        <translation>%s ist kein Kalibrierprotokoll: Seine erste Zeile ist nicht die Kopfzeile des Protokolls. Verschieben Sie die Datei; das Protokoll beginnt neu.</translation>
    </message>
    <message>
        <source>%s is larger than a calibration record can be (4 GiB); move it away to begin a new one.</source>
        <translation>%s ist größer, als ein Kalibrierprotokoll sein kann (4 GiB); verschieben Sie die Datei, um ein neues zu beginnen.</translation>
    </message>
    <message>
        <source>%s: the certificate&apos;s page could not be made.</source>
        <translation>%s: Die Seite des Zertifikats konnte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>%s: the record&apos;s row could not be made (a value is too long).</source>
        <translation>%s: Die Zeile des Protokolls konnte nicht erstellt werden (ein Wert ist zu lang).</translation>
    </message>
    <message>
        <source>Calibration record pending: </source>
        <translation>Kalibrierprotokoll ausstehend: </translation>
    </message>
    <message>
        <source>Calibration Record Pending</source>
        <translation>Kalibrierprotokoll ausstehend</translation>
    </message>
    <message>
        <source>The record of this calibration (its row, and its certificate) could not be written to %s:</source>
        <translation>Das Protokoll dieser Kalibrierung (seine Zeile und sein Zertifikat) konnte nicht nach %s geschrieben werden:</translation>
    </message>
    <message>
        <source>It is kept on this station and written at the next calibration, at the next start, or with Station &gt; Write Pending Records.</source>
        <translation>Es wird auf dieser Station aufbewahrt und bei der nächsten Kalibrierung, beim nächsten Start oder mit Station &gt; Ausstehende Protokolle schreiben geschrieben.</translation>
    </message>
    <message>
        <source>Calibration records still pending on this station: %d. The first could not be written to %s:</source>
        <translation>Auf dieser Station noch ausstehende Kalibrierprotokolle: %d. Das erste konnte nicht nach %s geschrieben werden:</translation>
    </message>
    <message>
        <source>They are written at the next calibration, at the next start, or with Station &gt; Write Pending Records.</source>
        <translation>Sie werden bei der nächsten Kalibrierung, beim nächsten Start oder mit Station &gt; Ausstehende Protokolle schreiben geschrieben.</translation>
    </message>
    <message>
        <source>Pending calibration records written to their folders: %d.</source>
        <translation>In ihre Ordner geschriebene ausstehende Kalibrierprotokolle: %d.</translation>
    </message>
    <message>
        <source>No calibration records are pending on this station.</source>
        <translation>Auf dieser Station stehen keine Kalibrierprotokolle aus.</translation>
    </message>
    <message>
        <source>Calibration Record Not Written</source>
        <translation>Kalibrierprotokoll nicht geschrieben</translation>
    </message>
    <message>
        <source>The record of this calibration could not be written to %s:</source>
        <translation>Das Protokoll dieser Kalibrierung konnte nicht nach %s geschrieben werden:</translation>
    </message>
    <message>
        <source>Nor could this station keep it to write later:</source>
        <translation>Auch konnte diese Station es nicht aufbewahren, um es später zu schreiben:</translation>
    </message>
    <message>
        <source>Note the result by hand: it is not recorded.</source>
        <translation>Notieren Sie das Ergebnis von Hand: Es ist nicht protokolliert.</translation>
    </message>
    <message>
        <source>%s: a pending record there was changed after this station kept it, so it is not written. Keep the file for the quality office.</source>
        <translation>%s: Ein ausstehendes Protokoll darin wurde geändert, nachdem diese Station es aufbewahrt hat, daher wird es nicht geschrieben. Bewahren Sie die Datei für die Qualitätssicherung auf.</translation>
    </message>
    <message>
        <source>%s holds as many pending records as it can; write them first.</source>
        <translation>%s enthält so viele ausstehende Protokolle, wie es kann; schreiben Sie diese zuerst.</translation>
    </message>
    <message>
        <source>Usage: QuillmereGen2 [--help | --version | --export-key |
                     --verify-records FOLDER [--keys FILE] [--anchors FILE] [--journal FILE]
                     [--json]]

Without an option the calibration tool opens its window. It works in the
folder it is started in, the station&apos;s folder: its panels, its settings file
QMGEN2_Test_Info.txt, its session log and its window&apos;s place are kept there.

  --help
      show this text and end
  --version
      show the program&apos;s version and end
  --export-key
      show the line that registers this station&apos;s signing key and end
  --verify-records FOLDER
      check the calibration record and the certificates in FOLDER and end:
      exit code 0 all intact, 1 findings, 2 nothing could be checked
  --keys FILE
      check every row&apos;s signature against the registered keys in FILE
  --anchors FILE
      check that the last rows that the stations wrote (their anchors) are there
  --journal FILE
      name the runs that a station&apos;s journal FILE holds as pending, not missing
  --json
      write the report as one JSON object
</source>
        <translation>Aufruf: QuillmereGen2 [--help | --version | --export-key |
                     --verify-records ORDNER [--keys DATEI] [--anchors DATEI] [--journal DATEI]
                     [--json]]

Ohne Option öffnet das Kalibrierwerkzeug sein Fenster. Es arbeitet in dem
Ordner, in dem es gestartet wird, dem Ordner der Station: seine Panels, seine
Einstellungsdatei QMGEN2_Test_Info.txt, sein Sitzungsprotokoll und der Platz
seines Fensters werden dort gehalten.

  --help
      diesen Text zeigen und enden
  --version
      die Version des Programms zeigen und enden
  --export-key
      die Zeile zeigen, mit der der Signaturschlüssel dieser Station registriert wird, und enden
  --verify-records ORDNER
      das Kalibrierprotokoll und die Zertifikate in ORDNER prüfen und enden:
      Exit-Code 0 alles unversehrt, 1 Befunde, 2 nichts konnte geprüft werden
  --keys DATEI
      die Signatur jeder Zeile gegen die registrierten Schlüssel in DATEI prüfen
  --anchors DATEI
      prüfen, dass die letzten Zeilen, die die Stationen schrieben (ihre Anker), da sind
  --journal DATEI
      die Läufe, die das Journal DATEI einer Station hält, als ausstehend nennen, nicht als fehlend
  --json
      den Bericht als ein JSON-Objekt schreiben
</translation>
    </message>
</context>
<context>
    <name>QmChart</name>
    <message>
        <source>no readings</source>
        <translation>keine Messwerte</translation>
    </message>
    <message>
        <source>%1 readings, last %2</source>
        <translation>%1 Messwerte, zuletzt %2</translation>
    </message>
    <message>
        <source>target %1</source>
        <translation>Ziel %1</translation>
    </message>
    <message>
        <source>band %1 to %2</source>
        <translation>Band %1 bis %2</translation>
    </message>
</context>
<context>
    <name>QmLed</name>
    <message>
        <source>red</source>
        <translation>rot</translation>
    </message>
    <message>
        <source>green</source>
        <translation>grün</translation>
    </message>
    <message>
        <source>white</source>
        <translation>weiß</translation>
    </message>
    <message>
        <source>black</source>
        <translation>schwarz</translation>
    </message>
    <message>
        <source>yellow</source>
        <translation>gelb</translation>
    </message>
    <message>
        <source>blue</source>
        <translation>blau</translation>
    </message>
    <message>
        <source>orange</source>
        <translation>orange</translation>
    </message>
    <message>
        <source>grey</source>
        <translation>grau</translation>
    </message>
    <message>
        <source>on</source>
        <translation>an</translation>
    </message>
    <message>
        <source>off</source>
        <translation>aus</translation>
    </message>
</context>
<context>
    <name>QuillmereGen2Panel</name>
    <message>
        <source>Quillmere Gen2 Calibration</source>
        <translation>Quillmere Gen2 Kalibrierung</translation>
    </message>
    <message>
        <source>Station summary</source>
        <translation>Stationsübersicht</translation>
    </message>
    <message>
        <source>Who calibrates what, and where the calibration records go (Station &gt; Details... changes them)</source>
        <translation>Wer was kalibriert und wohin die Kalibrierprotokolle gehen (Station &gt; Details... ändert es)</translation>
    </message>
    <message>
        <source>Device connection</source>
        <translation>Geräteverbindung</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Find the QMG2 on the COM ports and connect to it</source>
        <translation>Das QMG2 an den COM-Ports suchen und verbinden</translation>
    </message>
    <message>
        <source>&amp;Connect</source>
        <translation>&amp;Verbinden</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Close the connection to the QMG2</source>
        <translation>Die Verbindung zum QMG2 schließen</translation>
    </message>
    <message>
        <source>&amp;Disconnect</source>
        <translation>&amp;Trennen</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>Verbindung</translation>
    </message>
    <message>
        <source>Green: connected to the QMG2. Red: not connected.</source>
        <translation>Grün: mit dem QMG2 verbunden. Rot: nicht verbunden.</translation>
    </message>
    <message>
        <source>off=not connected; on=connected</source>
        <translation>off=nicht verbunden; on=verbunden</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Kalibrierung</translation>
    </message>
    <message>
        <source>Blank Calibration</source>
        <translation>Blindwertkalibrierung</translation>
    </message>
    <message>
        <source>Run the blank calibration</source>
        <translation>Die Blindwertkalibrierung durchführen</translation>
    </message>
    <message>
        <source>&amp;Blank Calibration</source>
        <translation>&amp;Blindwertkalibrierung</translation>
    </message>
    <message>
        <source>Blank status</source>
        <translation>Status Blindwert</translation>
    </message>
    <message>
        <source>Blinking: running. Green: done. Red: failed. White: not run or stopped.</source>
        <translation>Blinkt: läuft. Grün: erledigt. Rot: fehlgeschlagen. Weiß: nicht gelaufen oder gestoppt.</translation>
    </message>
    <message>
        <source>blinking=running; green=done; red=failed; white=not run or stopped</source>
        <translation>blinking=läuft; green=erledigt; red=fehlgeschlagen; white=nicht gelaufen oder gestoppt</translation>
    </message>
    <message>
        <source>Solution current (mA):</source>
        <translation>Lösungsstrom (mA):</translation>
    </message>
    <message>
        <source>Solution current (mA)</source>
        <translation>Lösungsstrom (mA)</translation>
    </message>
    <message>
        <source>The measured solution current in milliamperes, for example 14.9</source>
        <translation>Der gemessene Lösungsstrom in Milliampere, zum Beispiel 14.9 (mit Punkt)</translation>
    </message>
    <message>
        <source>Solution Calibration</source>
        <translation>Lösungskalibrierung</translation>
    </message>
    <message>
        <source>Run the solution calibration with the current entered on the left</source>
        <translation>Die Lösungskalibrierung mit dem links eingegebenen Strom durchführen</translation>
    </message>
    <message>
        <source>S&amp;olution Calibration</source>
        <translation>&amp;Lösungskalibrierung</translation>
    </message>
    <message>
        <source>Solution status</source>
        <translation>Status Lösung</translation>
    </message>
    <message>
        <source>Stop Calibration</source>
        <translation>Kalibrierung stoppen</translation>
    </message>
    <message>
        <source>Stop the running calibration</source>
        <translation>Die laufende Kalibrierung stoppen</translation>
    </message>
    <message>
        <source>&amp;Stop Calibration</source>
        <translation>Kalibrierung &amp;stoppen</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Status messages</source>
        <translation>Statusmeldungen</translation>
    </message>
    <message>
        <source>Record and certificate status</source>
        <translation>Status von Protokoll und Zertifikat</translation>
    </message>
    <message>
        <source>Says when the last calibration&apos;s record row or certificate could not be written, and why</source>
        <translation>Sagt, wenn die Protokollzeile oder das Zertifikat der letzten Kalibrierung nicht geschrieben werden konnte, und warum</translation>
    </message>
    <message>
        <source>Calibration readings</source>
        <translation>Messwerte der Kalibrierung</translation>
    </message>
    <message>
        <source>Calibration readings chart</source>
        <translation>Diagramm der Kalibriermesswerte</translation>
    </message>
    <message>
        <source>Every reading of the running or last calibration by step, marked with the command before it; the line is the target, the shaded area the acceptance band</source>
        <translation>Jeder Messwert der laufenden oder letzten Kalibrierung nach Schritt, markiert mit dem Befehl davor; die Linie ist das Ziel, die schattierte Fläche das Annahmeband</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>Schritt</translation>
    </message>
    <message>
        <source>Reading (counts)</source>
        <translation>Messwert (Counts)</translation>
    </message>
    <message>
        <source>Calibration progress: the step in progress, the latest reading and the target</source>
        <translation>Kalibrierfortschritt: der laufende Schritt, der letzte Messwert und das Ziel</translation>
    </message>
    <message>
        <source>The step in progress, the latest reading and the target</source>
        <translation>Der laufende Schritt, der letzte Messwert und das Ziel</translation>
    </message>
    <message>
        <source>QUIT</source>
        <translation>BEENDEN</translation>
    </message>
    <message>
        <source>&amp;QUIT</source>
        <translation>B&amp;EENDEN</translation>
    </message>
    <message>
        <source>S&amp;tation</source>
        <translation>St&amp;ation</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Details...</source>
        <translation>&amp;Details...</translation>
    </message>
    <message>
        <source>&amp;Quick Start Guide</source>
        <translation>&amp;Kurzanleitung</translation>
    </message>
    <message>
        <source>&amp;Software Manual</source>
        <translation>&amp;Softwarehandbuch</translation>
    </message>
    <message>
        <source>&amp;Verify Records...</source>
        <translation>Protokolle &amp;prüfen...</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>Close the connection and end the program (Ctrl+Q)</source>
        <translation>Die Verbindung schließen und das Programm beenden (Strg+Q)</translation>
    </message>
    <message>
        <source>Calibration run</source>
        <translation>Laufende Kalibrierung</translation>
    </message>
    <message>
        <source>Session Log...</source>
        <translation>Sitzungsprotokoll...</translation>
    </message>
    <message>
        <source>What the tool did this session: connections, runs and errors, with their times (Ctrl+L)</source>
        <translation>Was das Programm in dieser Sitzung getan hat: Verbindungen, Läufe und Fehler, mit ihren Zeiten (Strg+L)</translation>
    </message>
    <message>
        <source>Session &amp;Log...</source>
        <translation>Sitzungspr&amp;otokoll...</translation>
    </message>
    <message>
        <source>The running calibration: its approach, the time since it began and the chart&apos;s last step; before a run, the approach the solution calibration takes</source>
        <translation>Die laufende Kalibrierung: ihr Vorgehen, die Zeit seit ihrem Beginn und der letzte Schritt des Diagramms; vor einem Lauf das Vorgehen der Lösungskalibrierung</translation>
    </message>
    <message>
        <source>&amp;Port:</source>
        <translation>&amp;Port:</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Where Connect looks for the QMG2: the automatic search, or one of the serial ports there are now</source>
        <translation>Wo Verbinden das QMG2 sucht: die automatische Suche oder einer der seriellen Ports, die jetzt da sind</translation>
    </message>
    <message>
        <source>Connection details</source>
        <translation>Verbindungsangaben</translation>
    </message>
    <message>
        <source>The connection&apos;s baud rate and the firmware version of the QMG2</source>
        <translation>Die Baudrate der Verbindung und die Firmwareversion des QMG2</translation>
    </message>
    <message>
        <source>Unit&apos;s serial &amp;number:</source>
        <translation>Seriennummer des &amp;Geräts:</translation>
    </message>
    <message>
        <source>Unit&apos;s serial number</source>
        <translation>Seriennummer des Geräts</translation>
    </message>
    <message>
        <source>The serial number of the unit on the test board: type it or scan its barcode (the scanner ends with Enter); it stays for the next calibrations until the next unit&apos;s is scanned</source>
        <translation>Die Seriennummer des Geräts auf dem Prüfboard: eintippen oder den Strichcode scannen (der Scanner endet mit Enter); sie bleibt für die nächsten Kalibrierungen, bis die des nächsten Geräts gescannt wird</translation>
    </message>
    <message>
        <source>&amp;Write Pending Records</source>
        <translation>Ausstehende Protokolle &amp;schreiben</translation>
    </message>
</context>
</TS>

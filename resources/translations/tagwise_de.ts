<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AccountTest</name>
    <message>
        <source>%1 (error %2)</source>
        <translation>%1 (Fehler %2)</translation>
    </message>
    <message>
        <source>OK: %1</source>
        <translation>OK: %1</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>The account works.</source>
        <translation>Das Konto funktioniert.</translation>
    </message>
    <message>
        <source>The account does not work as typed.</source>
        <translation>Das Konto funktioniert mit diesen Eingaben nicht.</translation>
    </message>
    <message>
        <source>Connect to %1:%2, database %3, as %4</source>
        <translation>Verbinden mit %1:%2, Datenbank %3, als %4</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Verbindung</translation>
    </message>
    <message>
        <source>Link: %1</source>
        <translation>Verbindung: %1</translation>
    </message>
    <message>
        <source>Read %1</source>
        <translation>%1 lesen</translation>
    </message>
    <message>
        <source>Not available: %1</source>
        <translation>Nicht verfügbar: %1</translation>
    </message>
    <message>
        <source>Edits are then found by checking the tables, which costs the server more.</source>
        <translation>Änderungen werden dann durch Prüfen der Tabellen gefunden, was den Server mehr kostet.</translation>
    </message>
    <message>
        <source>Read %1 (optional)</source>
        <translation>%1 lesen (optional)</translation>
    </message>
    <message>
        <source>Look up Mantis user &quot;%1&quot;</source>
        <translation>Mantis-Benutzer „%1“ nachschlagen</translation>
    </message>
    <message>
        <source>No Mantis user named &quot;%1&quot;</source>
        <translation>Kein Mantis-Benutzer namens „%1“</translation>
    </message>
    <message>
        <source>Mantis user &quot;%1&quot;: no open bug with tags</source>
        <translation>Mantis-Benutzer „%1“: kein offener Bug mit Tags</translation>
    </message>
    <message>
        <source>Mantis user &quot;%1&quot;: 1 open bug with tags</source>
        <translation>Mantis-Benutzer „%1“: 1 offener Bug mit Tags</translation>
    </message>
    <message>
        <source>Mantis user &quot;%1&quot;: %2 open bugs with tags</source>
        <translation>Mantis-Benutzer „%1“: %2 offene Bugs mit Tags</translation>
    </message>
    <message>
        <source>The account works, but no Mantis user has that name: the scans would find nothing.</source>
        <translation>Das Konto funktioniert, aber kein Mantis-Benutzer hat diesen Namen: die Suchläufe fänden nichts.</translation>
    </message>
</context>
<context>
    <name>Config</name>
    <message>
        <source>Could not find config file!</source>
        <translation>Konfigurationsdatei nicht gefunden!</translation>
    </message>
    <message>
        <source>Could not open config file!</source>
        <translation>Konfigurationsdatei konnte nicht geöffnet werden!</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>Could not protect the database password!
Key file: %1
Reason: %2.</source>
        <translation>Das Datenbank-Passwort konnte nicht geschützt werden!
Schlüsseldatei: %1
Grund: %2.</translation>
    </message>
    <message>
        <source>Could not write config file!</source>
        <translation>Konfigurationsdatei konnte nicht geschrieben werden!</translation>
    </message>
</context>
<context>
    <name>DatabaseError</name>
    <message>
        <source>&apos;&apos; is not a valid integer value</source>
        <translation>&apos;&apos; ist keine gültige Ganzzahl</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;%1&apos; ist keine gültige Ganzzahl</translation>
    </message>
    <message>
        <source>Database connection component is not assigned</source>
        <translation>Keine Datenbankverbindung zugewiesen</translation>
    </message>
    <message>
        <source>TLS is required, but the server does not offer TLS</source>
        <translation>TLS ist verlangt, aber der Server bietet kein TLS an</translation>
    </message>
    <message>
        <source>it is made out to another host name</source>
        <translation>es ist auf einen anderen Hostnamen ausgestellt</translation>
    </message>
    <message>
        <source>TLS verification failed: the server&apos;s certificate is not trusted for this host (%1)</source>
        <translation>TLS-Prüfung fehlgeschlagen: dem Zertifikat des Servers wird für diesen Host nicht vertraut (%1)</translation>
    </message>
    <message>
        <source>TLS handshake with the server failed (%1)</source>
        <translation>TLS-Handshake mit dem Server fehlgeschlagen (%1)</translation>
    </message>
    <message>
        <source>Requested database driver is not found</source>
        <translation>Der verlangte Datenbanktreiber wurde nicht gefunden</translation>
    </message>
    <message>
        <source>TLS verification failed: the CA file &quot;%1&quot; cannot be read</source>
        <translation>TLS-Prüfung fehlgeschlagen: die CA-Datei &quot;%1&quot; kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Out of memory while connecting</source>
        <translation>Kein Speicher mehr beim Verbinden</translation>
    </message>
    <message>
        <source>The client library cannot restrict the login methods</source>
        <translation>Die Client-Bibliothek kann die Anmeldeverfahren nicht einschränken</translation>
    </message>
    <message>
        <source>Query execution was interrupted</source>
        <translation>Die Ausführung der Abfrage wurde unterbrochen</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>Lost connection to server during query</source>
        <translation>Verbindung zum Server während der Abfrage verloren</translation>
    </message>
    <message>
        <source>Can not open a Resultset</source>
        <translation>Ergebnismenge kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>List index out of bounds (%1)</source>
        <translation>Listenindex außerhalb des gültigen Bereichs (%1)</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; not found</source>
        <translation>Feld &apos;%1&apos; nicht gefunden</translation>
    </message>
</context>
<context>
    <name>ErrorDisplay</name>
    <message>
        <source>Unexpected error</source>
        <translation>Unerwarteter Fehler</translation>
    </message>
</context>
<context>
    <name>FolderInstance</name>
    <message>
        <source>process %1 on %2</source>
        <translation>Prozess %1 auf %2</translation>
    </message>
    <message>
        <source>no permission to create %1</source>
        <translation>keine Berechtigung, %1 anzulegen</translation>
    </message>
    <message>
        <source>%1 cannot be created</source>
        <translation>%1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>%1 cannot be made: %2</source>
        <translation>%1 kann nicht angelegt werden: %2</translation>
    </message>
</context>
<context>
    <name>LinkSecurity</name>
    <message>
        <source>Encrypted (%1)</source>
        <translation>Verschlüsselt (%1)</translation>
    </message>
    <message>
        <source>Not encrypted: local Unix socket</source>
        <translation>Nicht verschlüsselt: lokaler Unix-Socket</translation>
    </message>
    <message>
        <source>Not encrypted</source>
        <translation>Nicht verschlüsselt</translation>
    </message>
</context>
<context>
    <name>PasswordProtection</name>
    <message>
        <source>the key cannot be read (%1)</source>
        <translation>der Schlüssel kann nicht gelesen werden (%1)</translation>
    </message>
    <message>
        <source>the key is damaged: it is not a plain file</source>
        <translation>der Schlüssel ist beschädigt: er ist keine normale Datei</translation>
    </message>
    <message>
        <source>the key is damaged: it holds %1 bytes instead of %2</source>
        <translation>der Schlüssel ist beschädigt: er enthält %1 Bytes statt %2</translation>
    </message>
    <message>
        <source>the key cannot be read whole</source>
        <translation>der Schlüssel kann nicht vollständig gelesen werden</translation>
    </message>
    <message>
        <source>there is no home folder (%1 does not exist)</source>
        <translation>es gibt keinen Home-Ordner (%1 existiert nicht)</translation>
    </message>
    <message>
        <source>the folder %1 is not writable (%2)</source>
        <translation>der Ordner %1 ist nicht beschreibbar (%2)</translation>
    </message>
    <message>
        <source>there is no home folder to keep it in</source>
        <translation>es gibt keinen Home-Ordner, um ihn abzulegen</translation>
    </message>
    <message>
        <source>the encryption library could not start</source>
        <translation>die Verschlüsselungsbibliothek konnte nicht starten</translation>
    </message>
    <message>
        <source>there is no key yet</source>
        <translation>es gibt noch keinen Schlüssel</translation>
    </message>
    <message>
        <source>the desktop&apos;s keyring has not answered yet</source>
        <translation>der Schlüsselbund der Arbeitsumgebung hat noch nicht geantwortet</translation>
    </message>
    <message>
        <source>the encryption failed</source>
        <translation>die Verschlüsselung ist fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>ProgramSettings</name>
    <message>
        <source>Could not open settings file!</source>
        <translation>Einstellungsdatei konnte nicht geöffnet werden!</translation>
    </message>
    <message>
        <source>Could not write settings file!</source>
        <translation>Einstellungsdatei konnte nicht geschrieben werden!</translation>
    </message>
    <message>
        <source>&quot;%1&quot; %2: the link to the database must be encrypted and the server&apos;s certificate checked until the settings are saved again in the Config dialog.</source>
        <translation>&quot;%1&quot; %2: Die Verbindung zur Datenbank muss verschlüsselt und das Zertifikat des Servers geprüft werden, bis die Einstellungen im Konfigurationsdialog erneut gespeichert werden.</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>holds a line that is not a setting</source>
        <translation>enthält eine Zeile, die keine Einstellung ist</translation>
    </message>
    <message>
        <source>has no version line</source>
        <translation>hat keine Versionszeile</translation>
    </message>
    <message>
        <source>names a link mode this version does not know (&quot;%1&quot;)</source>
        <translation>nennt einen Verbindungsmodus, den diese Version nicht kennt (&quot;%1&quot;)</translation>
    </message>
    <message>
        <source>Could not protect the API token!
Key file: %1
Reason: %2.</source>
        <translation>Das API-Token konnte nicht geschützt werden!
Schlüsseldatei: %1
Grund: %2.</translation>
    </message>
</context>
<context>
    <name>ProgramStatus</name>
    <message>
        <source>Starting</source>
        <translation>Startet</translation>
    </message>
    <message>
        <source>Waiting for the desktop&apos;s keyring</source>
        <translation>Wartet auf den Schlüsselbund</translation>
    </message>
    <message>
        <source>Waiting for the configuration</source>
        <translation>Wartet auf die Konfiguration</translation>
    </message>
    <message>
        <source>Could not connect to the tracker (%1)</source>
        <translation>Keine Verbindung zum Tracker (%1)</translation>
    </message>
    <message>
        <source>Connecting to the tracker</source>
        <translation>Verbindet mit dem Tracker</translation>
    </message>
    <message>
        <source>Connected; the first scan comes at %1</source>
        <translation>Verbunden; der erste Suchlauf kommt um %1</translation>
    </message>
    <message>
        <source>Scanning the tracker</source>
        <translation>Durchsucht den Tracker</translation>
    </message>
    <message>
        <source>Last scan at %1: nothing new</source>
        <translation>Letzter Suchlauf um %1: nichts Neues</translation>
    </message>
    <message>
        <source>Last scan at %1: 1 new recommendation</source>
        <translation>Letzter Suchlauf um %1: 1 neue Empfehlung</translation>
    </message>
    <message>
        <source>Last scan at %1: %2 new recommendations</source>
        <translation>Letzter Suchlauf um %1: %2 neue Empfehlungen</translation>
    </message>
    <message>
        <source>No Mantis user named &quot;%1&quot;: Options sets the user name</source>
        <translation>Kein Mantis-Benutzer namens „%1“: Optionen legt den Benutzernamen fest</translation>
    </message>
    <message>
        <source>The tracker cannot be read (%1); trying again in a minute</source>
        <translation>Der Tracker kann nicht gelesen werden (%1); neuer Versuch in einer Minute</translation>
    </message>
    <message>
        <source>The tracker cannot be read (%1); trying again in %2 minutes</source>
        <translation>Der Tracker kann nicht gelesen werden (%1); neuer Versuch in %2 Minuten</translation>
    </message>
</context>
<context>
    <name>RecommendationListMenu</name>
    <message>
        <source>Write to %1</source>
        <translation>An %1 schreiben</translation>
    </message>
    <message>
        <source>No program could open %1</source>
        <translation>Kein Programm konnte %1 öffnen</translation>
    </message>
    <message>
        <source>&amp;Open bug %1</source>
        <translation>Bug %1 ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Open &amp;your bug %1</source>
        <translation>&amp;Ihren Bug %1 öffnen</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Copy &amp;link</source>
        <translation>&amp;Link kopieren</translation>
    </message>
    <message>
        <source>No web address of the tracker is set. Enter it in Options, under &quot;Tracker Web Pages&quot;, to open bugs from here.</source>
        <translation>Es ist keine Webadresse des Trackers eingestellt. Tragen Sie sie unter „Optionen“ bei „Webseiten des Trackers“ ein, um Bugs von hier aus zu öffnen.</translation>
    </message>
    <message>
        <source>Mark as &amp;done</source>
        <translation>Als &amp;erledigt markieren</translation>
    </message>
    <message>
        <source>&amp;Hide done rows</source>
        <translation>Erledigte &amp;ausblenden</translation>
    </message>
    <message>
        <source>Mark as &amp;not done</source>
        <translation>Als &amp;nicht erledigt markieren</translation>
    </message>
</context>
<context>
    <name>RecommendationListModel</name>
    <message>
        <source>also assigned to you</source>
        <translation>ebenfalls Ihnen zugeteilt</translation>
    </message>
    <message>
        <source>Shared tags: %1</source>
        <translation>Gemeinsame Tags: %1</translation>
    </message>
</context>
<context>
    <name>RecommendationNotifier</name>
    <message>
        <source>Bug %1 resembles your bug %2 (%3)</source>
        <translation>Bug %1 ähnelt Ihrem Bug %2 (%3)</translation>
    </message>
    <message>
        <source>Bug %1 is %2 similar to your bug %3. Be in touch with %4.</source>
        <translation>Bug %1 ist zu %2 ähnlich zu Ihrem Bug %3. Sprechen Sie mit %4.</translation>
    </message>
    <message>
        <source>Open bug</source>
        <translation>Bug öffnen</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message numerus="yes">
        <source>%n more similar bugs</source>
        <translation>
            <numerusform>%n weiterer ähnlicher Bug</numerusform>
            <numerusform>%n weitere ähnliche Bugs</numerusform>
        </translation>
    </message>
    <message>
        <source>Open the list of recommendations to see them all.</source>
        <translation>Öffnen Sie die Liste der Empfehlungen, um alle zu sehen.</translation>
    </message>
    <message>
        <source>Show list</source>
        <translation>Liste anzeigen</translation>
    </message>
    <message>
        <source>Bug %1 is %2 similar to your bug %3, also assigned to you.</source>
        <translation>Bug %1 ist zu %2 ähnlich zu Ihrem Bug %3 und ebenfalls Ihnen zugeteilt.</translation>
    </message>
</context>
<context>
    <name>RestChecks</name>
    <message>
        <source>Could not reach the tracker: %1.</source>
        <translation>Der Tracker war nicht erreichbar: %1.</translation>
    </message>
    <message>
        <source>The tracker refused the API token (HTTP 401).</source>
        <translation>Der Tracker hat das API-Token abgelehnt (HTTP 401).</translation>
    </message>
    <message>
        <source>The tracker does not let the token&apos;s user see this (HTTP 403).</source>
        <translation>Der Tracker zeigt dies dem Benutzer des Tokens nicht (HTTP 403).</translation>
    </message>
    <message>
        <source>The tracker&apos;s web address redirects elsewhere (HTTP %1): enter the address it redirects to.</source>
        <translation>Die Webadresse des Trackers leitet weiter (HTTP %1): Geben Sie die Adresse ein, zu der sie weiterleitet.</translation>
    </message>
    <message>
        <source>The tracker&apos;s web address has no MantisBT REST API (HTTP 404).</source>
        <translation>Unter der Webadresse des Trackers gibt es keine MantisBT-REST-API (HTTP 404).</translation>
    </message>
    <message>
        <source>The tracker&apos;s REST API answered HTTP %1.</source>
        <translation>Die REST-API des Trackers antwortete mit HTTP %1.</translation>
    </message>
    <message>
        <source>The tracker&apos;s web address does not answer as a MantisBT REST API.</source>
        <translation>Die Webadresse des Trackers antwortet nicht wie eine MantisBT-REST-API.</translation>
    </message>
    <message>
        <source>The tracker took the token for its anonymous account (%1): the token is not valid.</source>
        <translation>Der Tracker hat das Token als sein anonymes Konto genommen (%1): Das Token ist nicht gültig.</translation>
    </message>
</context>
<context>
    <name>RestTrackerCopy</name>
    <message>
        <source>The tracker no longer takes the API token: it answered as the account &quot;%1&quot;.</source>
        <translation>Der Tracker nimmt das API-Token nicht mehr an: Er antwortete als das Konto &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>The tracker&apos;s list of issues could not be read: %1.</source>
        <translation>Die Liste der Bugs des Trackers konnte nicht gelesen werden: %1.</translation>
    </message>
</context>
<context>
    <name>RestTrackerSource</name>
    <message>
        <source>No tracker web address is set for the API token.</source>
        <translation>Für das API-Token ist keine Webadresse des Trackers eingetragen.</translation>
    </message>
    <message>
        <source>No API token is stored (or it cannot be read).</source>
        <translation>Es ist kein API-Token gespeichert (oder es kann nicht gelesen werden).</translation>
    </message>
    <message>
        <source>reading the tracker: %1 of about %2 bugs</source>
        <translation>liest den Tracker: %1 von etwa %2 Bugs</translation>
    </message>
    <message>
        <source>The tracker&apos;s REST API is not set up.</source>
        <translation>Die REST-API des Trackers ist nicht eingerichtet.</translation>
    </message>
    <message>
        <source>the tracker is slow to answer: looks every %1 minutes</source>
        <translation>der Tracker antwortet langsam: schaut alle %1 Minuten nach</translation>
    </message>
</context>
<context>
    <name>ScanIndex</name>
    <message>
        <source>Invalid bug id &apos;%1&apos;</source>
        <translation>Ungültige Bug-ID &apos;%1&apos;</translation>
    </message>
</context>
<context>
    <name>ScanTick</name>
    <message>
        <source>another program keeps it locked</source>
        <translation>ein anderes Programm hält es gesperrt</translation>
    </message>
    <message>
        <source>Could not read the recommendation log &quot;%1&quot; in the last %2 scans: %3.
No recommendation is shown until it can be read.</source>
        <translation>Das Empfehlungsprotokoll &quot;%1&quot; konnte in den letzten %2 Durchläufen nicht gelesen werden: %3.
Bis es wieder lesbar ist, wird keine Empfehlung angezeigt.</translation>
    </message>
    <message>
        <source>Could not write to the recommendation log &quot;%1&quot;: %2.
Recommendations are still shown, each once while the program runs, but not logged until the log can be written again.</source>
        <translation>In das Empfehlungsprotokoll &quot;%1&quot; konnte nicht geschrieben werden: %2.
Empfehlungen werden weiterhin angezeigt, jede einmal, solange das Programm läuft, aber erst wieder protokolliert, wenn das Protokoll beschreibbar ist.</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Tagwise Menu</source>
        <translation>Tagwise-Menü</translation>
    </message>
    <message>
        <source>View Recommended Bugs</source>
        <translation>Empfohlene Bugs anzeigen</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Anzeigen</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Your Bug</source>
        <translation>Ihr Bug</translation>
    </message>
    <message>
        <source>Bug Recomm</source>
        <translation>Empf. Bug</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>E-Mail</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Configuration was not completed!</source>
        <translation>Die Konfiguration wurde nicht abgeschlossen!</translation>
    </message>
    <message>
        <source>Application will be finished!</source>
        <translation>Das Programm wird beendet!</translation>
    </message>
    <message>
        <source>Connection error!</source>
        <translation>Verbindungsfehler!</translation>
    </message>
    <message>
        <source>Recommended bugs</source>
        <translation>Empfohlene Bugs</translation>
    </message>
    <message>
        <source>&amp;Filter:</source>
        <translation>&amp;Filter:</translation>
    </message>
    <message>
        <source>Words the rows hold</source>
        <translation>Wörter in den Zeilen</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>&amp;Hide done</source>
        <translation>Erledigte a&amp;usblenden</translation>
    </message>
    <message>
        <source>Could not write the done marks!</source>
        <translation>Die Erledigt-Markierungen konnten nicht geschrieben werden!</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Zusammenfassung</translation>
    </message>
    <message>
        <source>View Recommended Bugs (waiting for the desktop&apos;s keyring)</source>
        <translation>Empfohlene Bugs anzeigen (wartet auf den Schlüsselbund)</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Config</source>
        <translation>Konfiguration</translation>
    </message>
    <message>
        <source> Mantis Username </source>
        <translation> Mantis-Benutzer </translation>
    </message>
    <message>
        <source>&amp;Username:</source>
        <translation>&amp;Benutzer:</translation>
    </message>
    <message>
        <source> Percentage of Similarity </source>
        <translation> Ähnlichkeit in Prozent </translation>
    </message>
    <message>
        <source>Percentage (%):</source>
        <translation>Prozent (%):</translation>
    </message>
    <message>
        <source> Mantis Database </source>
        <translation> Mantis-Datenbank </translation>
    </message>
    <message>
        <source>User&amp;name:</source>
        <translation>Benutzer&amp;name:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Passwort:</translation>
    </message>
    <message>
        <source>&amp;Server:</source>
        <translation>&amp;Server:</translation>
    </message>
    <message>
        <source>Database name:</source>
        <translation>Datenbankname:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source> Checks </source>
        <translation> Optionen </translation>
    </message>
    <message>
        <source>&amp;Automatic Update</source>
        <translation>&amp;Automatische Aktualisierung</translation>
    </message>
    <message>
        <source>Start &amp;with the desktop session</source>
        <translation>&amp;Mit der Desktop-Sitzung starten</translation>
    </message>
    <message>
        <source>&amp;Deactivate Recommendation Feedback</source>
        <translation>Empfehlungs-Rückmeldung &amp;deaktivieren</translation>
    </message>
    <message>
        <source>&amp;Test</source>
        <translation>&amp;Testen</translation>
    </message>
    <message>
        <source>Connect with the database values as typed and read the tracker&apos;s tables</source>
        <translation>Mit den eingegebenen Datenbankwerten verbinden und die Tabellen des Trackers lesen</translation>
    </message>
    <message>
        <source>Database settings take effect at the next start.</source>
        <translation>Datenbank-Einstellungen gelten ab dem nächsten Start.</translation>
    </message>
    <message>
        <source> Tracker Web Pages </source>
        <translation> Webseiten des Trackers </translation>
    </message>
    <message>
        <source>Web add&amp;ress:</source>
        <translation>Web-Ad&amp;resse:</translation>
    </message>
    <message>
        <source>Tell me through desktop noti&amp;fications</source>
        <translation>Per Desktop-Benachrichtigung in&amp;formieren</translation>
    </message>
    <message>
        <source> Link to the Database </source>
        <translation> Verbindung zur Datenbank </translation>
    </message>
    <message>
        <source>&amp;Encrypt:</source>
        <translation>&amp;Verschlüsseln:</translation>
    </message>
    <message>
        <source>When the server offers it</source>
        <translation>Wenn der Server es anbietet</translation>
    </message>
    <message>
        <source>Always</source>
        <translation>Immer</translation>
    </message>
    <message>
        <source>Always, and verify the server&apos;s certificate and name</source>
        <translation>Immer, und Zertifikat und Namen des Servers prüfen</translation>
    </message>
    <message>
        <source>Applies to a server reached over the network; a local socket needs no encryption</source>
        <translation>Gilt für einen Server, der über das Netzwerk erreicht wird; ein lokaler Socket braucht keine Verschlüsselung</translation>
    </message>
    <message>
        <source>CA fi&amp;le:</source>
        <translation>CA-Dat&amp;ei:</translation>
    </message>
    <message>
        <source>The system&apos;s trusted authorities</source>
        <translation>Die vertrauenswürdigen Stellen des Systems</translation>
    </message>
    <message>
        <source>O&amp;K</source>
        <translation>O&amp;K</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>Abbre&amp;chen</translation>
    </message>
    <message>
        <source>Password key: in the desktop&apos;s keyring</source>
        <translation>Passwortschlüssel: im Schlüsselbund</translation>
    </message>
    <message>
        <source>Password key: waiting for the desktop&apos;s keyring</source>
        <translation>Passwortschlüssel: wartet auf den Schlüsselbund</translation>
    </message>
    <message>
        <source>Password key: in a file in %1</source>
        <translation>Passwortschlüssel: in einer Datei in %1</translation>
    </message>
    <message>
        <source>Mantis User can not be blank!</source>
        <translation>Der Mantis-Benutzer darf nicht leer sein!</translation>
    </message>
    <message>
        <source>Mantis Database User can not be blank!</source>
        <translation>Der Benutzer der Mantis-Datenbank darf nicht leer sein!</translation>
    </message>
    <message>
        <source>Mantis Database Password can not be blank!</source>
        <translation>Das Passwort der Mantis-Datenbank darf nicht leer sein!</translation>
    </message>
    <message>
        <source>Mantis Database Server can not be blank!</source>
        <translation>Der Server der Mantis-Datenbank darf nicht leer sein!</translation>
    </message>
    <message>
        <source>Mantis Database Name can not be blank!</source>
        <translation>Der Name der Mantis-Datenbank darf nicht leer sein!</translation>
    </message>
    <message>
        <source>Mantis Percentual of Similarity can not be blank!</source>
        <translation>Die Ähnlichkeit in Prozent darf nicht leer sein!</translation>
    </message>
    <message>
        <source>Mantis Database Port can not be blank!</source>
        <translation>Der Port der Mantis-Datenbank darf nicht leer sein!</translation>
    </message>
    <message>
        <source>The tracker&apos;s web address must be an http:// or https:// address, like https://tracker.example.com/mantis/</source>
        <translation>Die Webadresse des Trackers muss eine http://- oder https://-Adresse sein, etwa https://tracker.example.com/mantis/</translation>
    </message>
    <message>
        <source>The CA file&apos;s name must be on one line.</source>
        <translation>Der Name der CA-Datei muss in einer Zeile stehen.</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%1&apos;</source>
        <translation>Daten für &apos;%1&apos; konnten nicht gesetzt werden</translation>
    </message>
    <message>
        <source>Applies at the next start, like the account.</source>
        <translation>Gilt ab dem nächsten Start, wie das Konto.</translation>
    </message>
    <message>
        <source>Mantis Percentual of Similarity must be from 1 to 100!</source>
        <translation>Die Ähnlichkeit in Prozent muss zwischen 1 und 100 liegen!</translation>
    </message>
    <message>
        <source> Way In to the Tracker </source>
        <translation> Zugang zum Tracker </translation>
    </message>
    <message>
        <source>Rea&amp;d with:</source>
        <translation>&amp;Lesen über:</translation>
    </message>
    <message>
        <source>The database account</source>
        <translation>Das Datenbankkonto</translation>
    </message>
    <message>
        <source>The tracker&apos;s web address with an API token</source>
        <translation>Die Webadresse des Trackers mit API-Token</translation>
    </message>
    <message>
        <source>API t&amp;oken:</source>
        <translation>API-T&amp;oken:</translation>
    </message>
    <message>
        <source>Made on the tracker&apos;s page &quot;My Account&quot;, &quot;API Tokens&quot;</source>
        <translation>Erstellt auf der Seite &quot;Mein Konto&quot;, &quot;API-Token&quot; des Trackers</translation>
    </message>
    <message>
        <source>The tracker&apos;s web address can not be blank when the tracker is read through it!</source>
        <translation>Die Webadresse des Trackers darf nicht leer sein, wenn der Tracker über sie gelesen wird!</translation>
    </message>
    <message>
        <source>The API token can not be blank!</source>
        <translation>Das API-Token darf nicht leer sein!</translation>
    </message>
    <message>
        <source>A plain http:// address: the token travels in clear.</source>
        <translation>Nur http://: Das Token geht unverschlüsselt.</translation>
    </message>
    <message>
        <source>The tracker takes the token: user %1.</source>
        <translation>Der Tracker nimmt das Token an: Benutzer %1.</translation>
    </message>
</context>
<context>
    <name>TRecommendation</name>
    <message>
        <source>Recommendation</source>
        <translation>Empfehlung</translation>
    </message>
    <message>
        <source>Bug</source>
        <translation>Bug</translation>
    </message>
    <message>
        <source>it is</source>
        <translation>ist</translation>
    </message>
    <message>
        <source>similar to bug</source>
        <translation>ähnlich zu Bug</translation>
    </message>
    <message>
        <source>assigned to you.</source>
        <translation>, der Ihnen zugeteilt ist.</translation>
    </message>
    <message>
        <source>Be in touch with</source>
        <translation>Sprechen Sie mit</translation>
    </message>
    <message>
        <source>in order to have your bug solved faster!</source>
        <translation>damit Ihr Bug schneller gelöst wird!</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>is being recommended to you because</source>
        <translation>wird Ihnen empfohlen, denn er</translation>
    </message>
    <message>
        <source>Recommended bug</source>
        <translation>Empfohlener Bug</translation>
    </message>
    <message>
        <source>Similarity</source>
        <translation>Ähnlichkeit</translation>
    </message>
    <message>
        <source>Your bug</source>
        <translation>Ihr Bug</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>It is also assigned to you.</source>
        <translation>Er ist ebenfalls Ihnen zugeteilt.</translation>
    </message>
</context>
<context>
    <name>UpDownControl</name>
    <message>
        <source>Up</source>
        <translation>Erhöhen</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Verringern</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Tagwise is already running in this folder (%1) but does not answer.
End it, or start Tagwise in another folder.</source>
        <translation>Tagwise läuft in diesem Ordner bereits (%1), antwortet aber nicht.
Beenden Sie es, oder starten Sie Tagwise in einem anderen Ordner.</translation>
    </message>
    <message>
        <source>Tagwise cannot lock this folder (%1).
Start Tagwise in a folder you can write to.</source>
        <translation>Tagwise kann diesen Ordner nicht sperren (%1).
Starten Sie Tagwise in einem Ordner, in den Sie schreiben dürfen.</translation>
    </message>
    <message>
        <source>Tagwise cannot listen for later starts in this folder (%1).
Make room in the runtime folder or free that name, then start Tagwise again.</source>
        <translation>Tagwise kann in diesem Ordner nicht auf spätere Starts hören (%1).
Schaffen Sie Platz im Laufzeitordner oder geben Sie diesen Namen frei und starten Sie Tagwise dann erneut.</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>AccountTest</name>
    <message>
        <source>%1 (error %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The account works.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The account does not work as typed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect to %1:%2, database %3, as %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Config</name>
    <message>
        <source>Could not find config file!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not open config file!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not protect the database password!
Key file: %1
Reason: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not write config file!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DatabaseError</name>
    <message>
        <source>&apos;&apos; is not a valid integer value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database connection component is not assigned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS is required, but the server does not offer TLS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is made out to another host name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS verification failed: the server&apos;s certificate is not trusted for this host (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS handshake with the server failed (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Requested database driver is not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS verification failed: the CA file &quot;%1&quot; cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Out of memory while connecting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The client library cannot restrict the login methods</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Query execution was interrupted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lost connection to server during query</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can not open a Resultset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List index out of bounds (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; not found</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ErrorDisplay</name>
    <message>
        <source>Unexpected error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FolderInstance</name>
    <message>
        <source>process %1 on %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkSecurity</name>
    <message>
        <source>Encrypted (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not encrypted: local Unix socket</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not encrypted</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PasswordProtection</name>
    <message>
        <source>the key cannot be read (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key is damaged: it is not a plain file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key is damaged: it holds %1 bytes instead of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key cannot be read whole</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is no home folder (%1 does not exist)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the folder %1 is not writable (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is no home folder to keep it in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the encryption library could not start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is no key yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the desktop&apos;s keyring has not answered yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the encryption failed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProgramSettings</name>
    <message>
        <source>Could not open settings file!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not write settings file!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecommendationListMenu</name>
    <message>
        <source>Write to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No program could open %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open bug %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open &amp;your bug %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy &amp;link</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecommendationNotifier</name>
    <message>
        <source>Bug %1 resembles your bug %2 (%3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bug %1 is %2 similar to your bug %3. Be in touch with %4.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open bug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n more similar bugs</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Open the list of recommendations to see them all.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show list</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScanIndex</name>
    <message>
        <source>Invalid bug id &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScanTick</name>
    <message>
        <source>another program keeps it locked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not read the recommendation log &quot;%1&quot; in the last %2 scans: %3.
No recommendation is shown until it can be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not write to the recommendation log &quot;%1&quot;: %2.
Recommendations are still shown, each once while the program runs, but not logged until the log can be written again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Tagwise Menu (waiting for the desktop&apos;s keyring)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tagwise Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View Recommended Bugs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your Bug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bug Recomm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E-Mail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configuration was not completed!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application will be finished!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection error!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Config</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Mantis Username </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Username:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Percentage of Similarity </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Percentage (%):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Mantis Database </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User&amp;name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Server:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Checks </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Automatic Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start &amp;with the desktop session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Deactivate Recommendation Feedback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect with the database values as typed and read the tracker&apos;s tables</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database settings take effect at the next start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Tracker Web Pages </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web add&amp;ress:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tell me through desktop noti&amp;fications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Link to the Database </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Encrypt:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When the server offers it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Always</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Always, and verify the server&apos;s certificate and name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Applies to a server reached over the network; a local socket needs no encryption</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CA fi&amp;le:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system&apos;s trusted authorities</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O&amp;K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password key: in the desktop&apos;s keyring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password key: waiting for the desktop&apos;s keyring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password key: in a file in %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mantis User can not be blank!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mantis Database User can not be blank!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mantis Database Password can not be blank!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mantis Database Server can not be blank!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mantis Database Name can not be blank!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mantis Percentual of Similarity can not be blank!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid floating point value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mantis Database Port can not be blank!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tracker&apos;s web address must be an http:// or https:// address, like https://tracker.example.com/mantis/</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The CA file&apos;s name must be on one line.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TRecommendation</name>
    <message>
        <source>Recommendation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is being recommended to you becase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>similar to bug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>assigned to you.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Be in touch with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>in order to have your bug solved faster!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Tagwise is already running in this folder (%1) but does not answer.
End it, or start Tagwise in another folder.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>BarHint</name>
    <message>
        <source>less than %1%</source>
        <translation>weniger als %1 %</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>1 byte</source>
        <translation>1 Byte</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>%1 of the total</source>
        <translation>%1 der Gesamtgröße</translation>
    </message>
    <message>
        <source>Unchanged since the last count</source>
        <translation>Unverändert seit der letzten Zählung</translation>
    </message>
    <message>
        <source>%1 since the last count</source>
        <translation>%1 seit der letzten Zählung</translation>
    </message>
    <message>
        <source>new since %1, %2</source>
        <translation>neu seit %1, %2</translation>
    </message>
    <message>
        <source>unchanged since %1, %2</source>
        <translation>unverändert seit %1, %2</translation>
    </message>
    <message>
        <source>%1 since %2, %3</source>
        <translation>%1 seit %2, %3</translation>
    </message>
</context>
<context>
    <name>CountDates</name>
    <message>
        <source>in the future</source>
        <translation>in der Zukunft</translation>
    </message>
    <message>
        <source>today</source>
        <translation>heute</translation>
    </message>
    <message>
        <source>yesterday</source>
        <translation>gestern</translation>
    </message>
    <message>
        <source>%1 days ago</source>
        <translation>vor %1 Tagen</translation>
    </message>
</context>
<context>
    <name>FilterMenu</name>
    <message>
        <source>All Files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>More Filters…</source>
        <translation>Weitere Filter…</translation>
    </message>
</context>
<context>
    <name>RunsAsRoot</name>
    <message>
        <source>Dirspan runs as root: it reaches files that no user&apos;s own account could touch, system files among them.</source>
        <translation>Dirspan läuft als root: es erreicht Dateien, die kein gewöhnliches Benutzerkonto anrühren könnte, darunter Systemdateien.</translation>
    </message>
</context>
<context>
    <name>TDeleteProgress</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stopping…</source>
        <translation>Wird angehalten…</translation>
    </message>
</context>
<context>
    <name>TDuplicatesPage</name>
    <message>
        <source>Duplicates</source>
        <translation>Duplikate</translation>
    </message>
    <message>
        <source>Go Ahead</source>
        <translation>Fortfahren</translation>
    </message>
    <message>
        <source>Find Duplicates</source>
        <translation>Duplikate suchen</translation>
    </message>
    <message>
        <source>Read the matching files under the folder and find those with equal contents</source>
        <translation>Die passenden Dateien im Ordner lesen und die mit gleichem Inhalt finden</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Reclaimable</source>
        <translation>Freizugeben</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Anteil</translation>
    </message>
    <message>
        <source>Copies (the checked one stays)</source>
        <translation>Kopien (die angehakte bleibt)</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>Move Extra Copies to Trash</source>
        <translation>Überzählige Kopien in den Papierkorb</translation>
    </message>
    <message>
        <source>Replace with Hard Links</source>
        <translation>Durch harte Links ersetzen</translation>
    </message>
    <message>
        <source>The copies become names of the one kept: a change to one of them is then a change to all</source>
        <translation>Die Kopien werden zu Namen der behaltenen Datei: eine Änderung an einer ist dann eine Änderung an allen</translation>
    </message>
    <message>
        <source>Replace with Clones</source>
        <translation>Durch Klone ersetzen</translation>
    </message>
    <message>
        <source>The copies share the kept one&apos;s blocks until one of them is written to</source>
        <translation>Die Kopien teilen die Blöcke der behaltenen, bis in eine von ihnen geschrieben wird</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>The matching files with equal contents (Ctrl+4)</source>
        <translation>Die passenden Dateien mit gleichem Inhalt (Strg+4)</translation>
    </message>
    <message>
        <source>A saved scan holds no contents to compare: open the folder on its own disk to find duplicates.</source>
        <translation>Ein gespeicherter Scan enthält keine Inhalte zum Vergleichen: öffnen Sie den Ordner auf seiner eigenen Festplatte, um Duplikate zu finden.</translation>
    </message>
    <message>
        <source>Finding duplicates…</source>
        <translation>Duplikate werden gesucht…</translation>
    </message>
    <message>
        <source>Listing the files</source>
        <translation>Die Dateien werden aufgelistet</translation>
    </message>
    <message>
        <source>%1 of %2 read</source>
        <translation>%1 von %2 gelesen</translation>
    </message>
    <message>
        <source>The search was cancelled.</source>
        <translation>Die Suche wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Some files could not be listed.</source>
        <translation>Einige Dateien konnten nicht aufgelistet werden.</translation>
    </message>
    <message>
        <source>Find Duplicates reads the matching files under the folder and groups those whose contents are equal.</source>
        <translation>„Duplikate suchen“ liest die passenden Dateien im Ordner und gruppiert die mit gleichem Inhalt.</translation>
    </message>
    <message>
        <source>No two matching files have equal contents.</source>
        <translation>Keine zwei passenden Dateien haben den gleichen Inhalt.</translation>
    </message>
    <message>
        <source>The copies could not be acted on: no thread could be started for it. Nothing was done.</source>
        <translation>Die Kopien konnten nicht bearbeitet werden: dafür ließ sich kein Thread starten. Es wurde nichts getan.</translation>
    </message>
    <message>
        <source>The folder or the filter changed since the search: find the duplicates again.</source>
        <translation>Ordner oder Filter haben sich seit der Suche geändert: suchen Sie die Duplikate erneut.</translation>
    </message>
    <message>
        <source>The copy checked in each group stays. Each copy is compared with it byte for byte just before it goes; Undo puts them back.</source>
        <translation>Die angehakte Kopie jeder Gruppe bleibt. Jede Kopie wird unmittelbar vorher Byte für Byte mit ihr verglichen; „Rückgängig“ holt sie zurück.</translation>
    </message>
    <message>
        <source>Each copy becomes another name of the file kept: from then on, a change to one of them is a change to all of them. Each is compared byte for byte first.</source>
        <translation>Jede Kopie wird zu einem weiteren Namen der behaltenen Datei: von da an ist eine Änderung an einer eine Änderung an allen. Jede wird zuerst Byte für Byte verglichen.</translation>
    </message>
    <message>
        <source>A clone shares the kept file&apos;s blocks until one of them is written to; the files stay apart. Each is compared byte for byte first.</source>
        <translation>Ein Klon teilt die Blöcke der behaltenen Datei, bis in eine von beiden geschrieben wird; die Dateien bleiben getrennt. Jede wird zuerst Byte für Byte verglichen.</translation>
    </message>
    <message>
        <source>Acting on the copies…</source>
        <translation>Die Kopien werden bearbeitet…</translation>
    </message>
    <message>
        <source>%1 of %2 copies</source>
        <translation>%1 von %2 Kopien</translation>
    </message>
    <message>
        <source>Putting the copies back…</source>
        <translation>Die Kopien werden zurückgeholt…</translation>
    </message>
    <message>
        <source>Groups of copies: %1, reclaimable: %2.</source>
        <translation>Gruppen von Kopien: %1, freizugeben: %2.</translation>
    </message>
    <message>
        <source>Left out, as they could not be read or changed while they were: %1 files.</source>
        <translation>Außen vor, weil nicht lesbar oder beim Lesen geändert: %1 Dateien.</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>geändert</translation>
    </message>
    <message>
        <source>did not answer</source>
        <translation>antwortete nicht</translation>
    </message>
    <message>
        <source>Copies: %1, reclaimable: %2</source>
        <translation>Kopien: %1, freizugeben: %2</translation>
    </message>
    <message>
        <source>Extra copies: %1, taking %2.</source>
        <translation>Überzählige Kopien: %1, zusammen %2.</translation>
    </message>
    <message>
        <source>Move the extra copies to the trash?</source>
        <translation>Die überzähligen Kopien in den Papierkorb verschieben?</translation>
    </message>
    <message>
        <source>Replace the extra copies with hard links to the copies kept?</source>
        <translation>Die überzähligen Kopien durch harte Links auf die behaltenen ersetzen?</translation>
    </message>
    <message>
        <source>Replace the extra copies with clones of the copies kept?</source>
        <translation>Die überzähligen Kopien durch Klone der behaltenen ersetzen?</translation>
    </message>
    <message>
        <source>Copies put back: %1.</source>
        <translation>Zurückgeholte Kopien: %1.</translation>
    </message>
    <message>
        <source>Copies done: %1.</source>
        <translation>Erledigte Kopien: %1.</translation>
    </message>
    <message>
        <source>Copies left as they were: %1.</source>
        <translation>Unverändert gebliebene Kopien: %1.</translation>
    </message>
    <message>
        <source>%1 duplicates, %2 reclaimable</source>
        <translation>%1 Duplikate, %2 freizugeben</translation>
    </message>
</context>
<context>
    <name>TFilesPage</name>
    <message>
        <source>Bars</source>
        <translation>Balken</translation>
    </message>
    <message>
        <source>The bars of the subfolders (Ctrl+1)</source>
        <translation>Die Balken der Unterordner (Strg+1)</translation>
    </message>
    <message>
        <source>The largest matching files (Ctrl+2)</source>
        <translation>Die größten passenden Dateien (Strg+2)</translation>
    </message>
    <message>
        <source>The matching files by type (Ctrl+3)</source>
        <translation>Die passenden Dateien nach Typ (Strg+3)</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>All Types</source>
        <translation>Alle Typen</translation>
    </message>
    <message>
        <source>Count Files</source>
        <translation>Dateien zählen</translation>
    </message>
    <message>
        <source>Walk the folder again to list its files</source>
        <translation>Den Ordner erneut durchlaufen, um seine Dateien aufzulisten</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>Show more</source>
        <translation>Mehr zeigen</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Exportieren…</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Anteil</translation>
    </message>
    <message>
        <source>Make Filter</source>
        <translation>Filter anlegen</translation>
    </message>
    <message>
        <source>Add a filter for this type to the filter list and count with it</source>
        <translation>Einen Filter für diesen Typ zur Filterliste hinzufügen und damit zählen</translation>
    </message>
    <message>
        <source>Types</source>
        <translation>Typen</translation>
    </message>
    <message>
        <source>Count a folder to see its largest files.</source>
        <translation>Zählen Sie einen Ordner, um seine größten Dateien zu sehen.</translation>
    </message>
    <message>
        <source>The count was cancelled: only the files seen until then are listed.</source>
        <translation>Die Zählung wurde abgebrochen: nur die bis dahin gesehenen Dateien sind aufgeführt.</translation>
    </message>
    <message>
        <source>Folders below were answered from an earlier count, which lists no files: the list is not complete. Count Files walks the folder again.</source>
        <translation>Unterordner wurden aus einer früheren Zählung beantwortet, die keine Dateien aufführt: die Liste ist nicht vollständig. „Dateien zählen“ durchläuft den Ordner erneut.</translation>
    </message>
    <message>
        <source>Counting the files of the folders answered from an earlier count…</source>
        <translation>Die Dateien der Ordner, die aus einer früheren Zählung beantwortet wurden, werden gezählt…</translation>
    </message>
    <message>
        <source>No file matches the filter here.</source>
        <translation>Hier passt keine Datei zum Filter.</translation>
    </message>
    <message>
        <source>Files of type “%1” among the %2 largest of %3 matching files</source>
        <translation>Dateien vom Typ „%1“ unter den %2 größten von %3 passenden Dateien</translation>
    </message>
    <message>
        <source>(no extension)</source>
        <translation>(ohne Endung)</translation>
    </message>
    <message>
        <source>The largest of %1 matching files</source>
        <translation>Die größten von %1 passenden Dateien</translation>
    </message>
    <message>
        <source>Count a folder to see its files by type.</source>
        <translation>Zählen Sie einen Ordner, um seine Dateien nach Typ zu sehen.</translation>
    </message>
    <message>
        <source>%1 matching files, %2</source>
        <translation>%1 passende Dateien, %2</translation>
    </message>
    <message>
        <source>Names without an extension cannot be chosen by a filter pattern.</source>
        <translation>Namen ohne Endung lassen sich mit keinem Filtermuster wählen.</translation>
    </message>
    <message>
        <source>This extension holds characters that a filter pattern cannot name.</source>
        <translation>Diese Endung enthält Zeichen, die ein Filtermuster nicht nennen kann.</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Open Containing Folder</source>
        <translation>Übergeordneten Ordner öffnen</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Pfad kopieren</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>In den Papierkorb verschieben</translation>
    </message>
    <message>
        <source>Delete Permanently…</source>
        <translation>Endgültig löschen…</translation>
    </message>
    <message>
        <source>Delete Permanently</source>
        <translation>Endgültig löschen</translation>
    </message>
    <message>
        <source>Delete “%1” for good? It does not go to the trash.</source>
        <translation>„%1“ endgültig löschen? Es kommt nicht in den Papierkorb.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Move “%1” to the trash?</source>
        <translation>„%1“ in den Papierkorb verschieben?</translation>
    </message>
    <message>
        <source>Name of the new filter:</source>
        <translation>Name des neuen Filters:</translation>
    </message>
</context>
<context>
    <name>TFilterPicker</name>
    <message>
        <source>Filters</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
</context>
<context>
    <name>TFolderActions</name>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Put the folder back where it was (Ctrl+Z)</source>
        <translation>Den Ordner wieder an seinen Platz legen (Strg+Z)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Analyse</source>
        <translation>Analysieren</translation>
    </message>
    <message>
        <source>This is a saved scan</source>
        <translation>Dies ist ein gespeicherter Scan</translation>
    </message>
    <message>
        <source>Open in File Manager</source>
        <translation>Im Dateimanager öffnen</translation>
    </message>
    <message>
        <source>Open Terminal Here</source>
        <translation>Terminal hier öffnen</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Pfad kopieren</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>In den Papierkorb verschieben</translation>
    </message>
    <message>
        <source>Delete Permanently…</source>
        <translation>Endgültig löschen…</translation>
    </message>
    <message>
        <source>This is a saved scan: its folders are not on this disk to change.</source>
        <translation>Dies ist ein gespeicherter Scan: seine Ordner liegen nicht auf diesem Datenträger und lassen sich hier nicht ändern.</translation>
    </message>
    <message>
        <source>The loose files are not a folder of their own.</source>
        <translation>Die losen Dateien sind kein eigener Ordner.</translation>
    </message>
    <message>
        <source>No terminal was found: neither xdg-terminal-exec nor x-terminal-emulator is installed, and TERMINAL names no program.</source>
        <translation>Es wurde kein Terminal gefunden: weder xdg-terminal-exec noch x-terminal-emulator ist installiert, und TERMINAL nennt kein Programm.</translation>
    </message>
    <message>
        <source>The terminal could not be started: %1.</source>
        <translation>Das Terminal konnte nicht gestartet werden: %1.</translation>
    </message>
    <message>
        <source>Move “%1” to the trash?</source>
        <translation>„%1“ in den Papierkorb verschieben?</translation>
    </message>
    <message>
        <source>Moved “%1” to the trash.</source>
        <translation>„%1“ wurde in den Papierkorb verschoben.</translation>
    </message>
    <message>
        <source>Put “%1” back where it was.</source>
        <translation>„%1“ liegt wieder an seinem Platz.</translation>
    </message>
    <message>
        <source>A count is under way. Wait for it to end, or cancel it (Escape), then try again.</source>
        <translation>Eine Zählung läuft. Warten Sie, bis sie endet, oder brechen Sie sie ab (Esc), und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>It holds %1, %2.</source>
        <translation>Er enthält %1, %2.</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 Datei</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 Dateien</translation>
    </message>
    <message>
        <source>%1 on disk</source>
        <translation>%1 auf dem Datenträger</translation>
    </message>
    <message>
        <source>This also deletes %1 of files that the filter %2 does not count.</source>
        <translation>Damit werden auch %1 an Dateien gelöscht, die der Filter %2 nicht zählt.</translation>
    </message>
    <message>
        <source>Some folders in it could not be read, so it may hold more.</source>
        <translation>Einige Ordner darin konnten nicht gelesen werden; er kann also mehr enthalten.</translation>
    </message>
    <message>
        <source>Delete “%1” and everything in it permanently? This cannot be undone.</source>
        <translation>„%1“ mit allem, was darin ist, endgültig löschen? Das lässt sich nicht rückgängig machen.</translation>
    </message>
    <message>
        <source>Delete Permanently</source>
        <translation>Endgültig löschen</translation>
    </message>
    <message>
        <source>The folder could not be counted: no thread could be started for it. Nothing was deleted.</source>
        <translation>Der Ordner konnte nicht gezählt werden: Es ließ sich kein Thread dafür starten. Nichts wurde gelöscht.</translation>
    </message>
    <message>
        <source>The delete could not be started: no thread could be started for it. Nothing was deleted.</source>
        <translation>Das Löschen konnte nicht beginnen: Es ließ sich kein Thread dafür starten. Nichts wurde gelöscht.</translation>
    </message>
    <message>
        <source>Counting what “%1” holds…</source>
        <translation>Zähle, was „%1“ enthält…</translation>
    </message>
    <message>
        <source>Deleting “%1”…</source>
        <translation>Lösche „%1“…</translation>
    </message>
    <message>
        <source>1 file counted</source>
        <translation>1 Datei gezählt</translation>
    </message>
    <message>
        <source>%1 files counted</source>
        <translation>%1 Dateien gezählt</translation>
    </message>
    <message>
        <source>%1 of %2 removed</source>
        <translation>%1 von %2 entfernt</translation>
    </message>
    <message>
        <source>%1 is not responding: not counted. Nothing was deleted.</source>
        <translation>%1 antwortet nicht: nicht gezählt. Nichts wurde gelöscht.</translation>
    </message>
    <message>
        <source>Deleted %1 permanently.</source>
        <translation>%1 endgültig gelöscht.</translation>
    </message>
    <message>
        <source>Deleting %1 stopped: %2 is not responding. %3.</source>
        <translation>Das Löschen von %1 wurde angehalten: %2 antwortet nicht. %3.</translation>
    </message>
    <message>
        <source>%1 is not responding: not removed. The delete stopped there; the rest is still there.</source>
        <translation>%1 antwortet nicht: nicht entfernt. Das Löschen hielt dort an; der Rest ist noch da.</translation>
    </message>
    <message>
        <source>Deleting %1 was cancelled: %2.</source>
        <translation>Das Löschen von %1 wurde abgebrochen: %2.</translation>
    </message>
    <message>
        <source>Deleted part of %1: 1 item could not be removed.</source>
        <translation>%1 teilweise gelöscht: 1 Eintrag konnte nicht entfernt werden.</translation>
    </message>
    <message>
        <source>Deleted part of %1: %2 items could not be removed.</source>
        <translation>%1 teilweise gelöscht: %2 Einträge konnten nicht entfernt werden.</translation>
    </message>
    <message>
        <source>1 item could not be removed; the details list it.</source>
        <translation>1 Eintrag konnte nicht entfernt werden; die Details nennen ihn.</translation>
    </message>
    <message>
        <source>%1 items could not be removed; the details list each of them.</source>
        <translation>%1 Einträge konnten nicht entfernt werden; die Details nennen jeden davon.</translation>
    </message>
    <message>
        <source>This folder is not responding: nothing was done.</source>
        <translation>Dieser Ordner antwortet nicht: nichts wurde getan.</translation>
    </message>
</context>
<context>
    <name>THelpCommands</name>
    <message>
        <source>Manual</source>
        <translation>Handbuch</translation>
    </message>
    <message>
        <source>No program on this desktop shows manual pages. The manual is also in a terminal: man dirspan</source>
        <translation>Kein Programm dieser Arbeitsumgebung zeigt Handbuchseiten. Das Handbuch gibt es auch im Terminal: man dirspan</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;Dirspan %1&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Shows where the space on a disk goes: one bar for each subfolder, largest first, for the files a filter chooses.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;Dirspan %1&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Zeigt, wohin der Platz auf einem Datenträger geht: ein Balken für jeden Unterordner, der größte zuerst, für die Dateien, die ein Filter wählt.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Built with Qt %1. Press F1 for the manual.&lt;/p&gt;</source>
        <translation>&lt;p&gt;Erstellt mit Qt %1. F1 öffnet das Handbuch.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About Dirspan</source>
        <translation>Über Dirspan</translation>
    </message>
    <message>
        <source>&lt;p&gt;Licence: %1&lt;/p&gt;</source>
        <translation>&lt;p&gt;Lizenz: %1&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>TLocationField</name>
    <message>
        <source>&amp;Location:</source>
        <translation>&amp;Ort:</translation>
    </message>
    <message>
        <source>This is not a folder.</source>
        <translation>Das ist kein Ordner.</translation>
    </message>
    <message>
        <source>There is no such folder.</source>
        <translation>Diesen Ordner gibt es nicht.</translation>
    </message>
    <message>
        <source>This folder is not responding.</source>
        <translation>Dieser Ordner antwortet nicht.</translation>
    </message>
</context>
<context>
    <name>TScanTreeModel</name>
    <message>
        <source>Close Scan</source>
        <translation>Scan schließen</translation>
    </message>
    <message>
        <source>Back to the folders of this computer (Ctrl+W)</source>
        <translation>Zurück zu den Ordnern dieses Computers (Strg+W)</translation>
    </message>
</context>
<context>
    <name>TShellTreeModel</name>
    <message>
        <source>Computer</source>
        <translation>Computer</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Persönlicher Ordner</translation>
    </message>
    <message>
        <source>Recent Folders</source>
        <translation>Zuletzt verwendete Ordner</translation>
    </message>
</context>
<context>
    <name>TfrmDirspan</name>
    <message>
        <source>Could not read 1 folder:</source>
        <translation>1 Ordner konnte nicht gelesen werden:</translation>
    </message>
    <message>
        <source>Could not read %1 folders, among them:</source>
        <translation>%1 Ordner konnten nicht gelesen werden, darunter:</translation>
    </message>
    <message>
        <source>%1 files · %2 · %3 s</source>
        <translation>%1 Dateien · %2 · %3 s</translation>
    </message>
    <message>
        <source>Not counted: a kernel file system, whose files take no disk space</source>
        <translation>Nicht gezählt: ein Dateisystem des Kernels, dessen Dateien keinen Platz auf dem Datenträger belegen</translation>
    </message>
    <message>
        <source>Other file system: not counted</source>
        <translation>Anderes Dateisystem: nicht gezählt</translation>
    </message>
    <message>
        <source>This folder no longer exists</source>
        <translation>Diesen Ordner gibt es nicht mehr</translation>
    </message>
    <message>
        <source>“%1” is not a folder.</source>
        <translation>„%1“ ist kein Ordner.</translation>
    </message>
    <message>
        <source>The folder “%1” does not exist.</source>
        <translation>Den Ordner „%1“ gibt es nicht.</translation>
    </message>
    <message>
        <source>Edit Filters…</source>
        <translation>Filter bearbeiten…</translation>
    </message>
    <message>
        <source>Size on Disk</source>
        <translation>Größe auf dem Datenträger</translation>
    </message>
    <message>
        <source>Hide Empty Folders</source>
        <translation>Leere Ordner ausblenden</translation>
    </message>
    <message>
        <source>Stay on One File System</source>
        <translation>Im selben Dateisystem bleiben</translation>
    </message>
    <message>
        <source>Show Changes</source>
        <translation>Änderungen zeigen</translation>
    </message>
    <message>
        <source>Sort by Change</source>
        <translation>Nach Änderung sortieren</translation>
    </message>
    <message>
        <source>Compare With…</source>
        <translation>Vergleichen mit…</translation>
    </message>
    <message>
        <source>Keep History</source>
        <translation>Verlauf behalten</translation>
    </message>
    <message>
        <source>Forget History</source>
        <translation>Verlauf löschen</translation>
    </message>
    <message>
        <source>Double click a location on the left</source>
        <translation>Doppelklicken Sie links auf einen Ort</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Zurück</translation>
    </message>
    <message>
        <source>Back (Alt+Left); the arrow lists earlier folders (Alt+Down)</source>
        <translation>Zurück (Alt+Links); der Pfeil zeigt frühere Ordner (Alt+Runter)</translation>
    </message>
    <message>
        <source>&amp;Explore</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Open the folder in the file manager (Alt+E)</source>
        <translation>Den Ordner im Dateimanager öffnen (Alt+F)</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Aktualisieren</translation>
    </message>
    <message>
        <source>Count the folder again (F5)</source>
        <translation>Den Ordner neu zählen (F5)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>There is no application to open folders with.</source>
        <translation>Es gibt keine Anwendung, die Ordner öffnen kann.</translation>
    </message>
    <message>
        <source>Edit the file filters; the arrow chooses one (Alt+Down)</source>
        <translation>Die Dateifilter bearbeiten; der Pfeil wählt einen aus (Alt+Runter)</translation>
    </message>
    <message>
        <source>This folder is not in the scan</source>
        <translation>Dieser Ordner ist nicht im Scan</translation>
    </message>
    <message>
        <source>This is a saved scan</source>
        <translation>Dies ist ein gespeicherter Scan</translation>
    </message>
    <message>
        <source>Saved scans (*.json *.json.gz *.gz);;All files (*)</source>
        <translation>Gespeicherte Scans (*.json *.json.gz *.gz);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Save Scan</source>
        <translation>Scan speichern</translation>
    </message>
    <message>
        <source>Open Scan</source>
        <translation>Scan öffnen</translation>
    </message>
    <message>
        <source>&amp;Scans</source>
        <translation>&amp;Scans</translation>
    </message>
    <message>
        <source>Open a saved scan of any computer, or save this folder&apos;s (Ctrl+O, Ctrl+S)</source>
        <translation>Einen gespeicherten Scan eines beliebigen Computers öffnen oder diesen Ordner scannen und speichern (Strg+O, Strg+S)</translation>
    </message>
    <message>
        <source>Open Scan…</source>
        <translation>Scan öffnen…</translation>
    </message>
    <message>
        <source>Save Scan…</source>
        <translation>Scan speichern…</translation>
    </message>
    <message>
        <source>Close Scan</source>
        <translation>Scan schließen</translation>
    </message>
    <message>
        <source>Opening %1</source>
        <translation>%1 wird geöffnet</translation>
    </message>
    <message>
        <source>%1 entries</source>
        <translation>%1 Einträge</translation>
    </message>
    <message>
        <source>The scan could not be opened.</source>
        <translation>Der Scan konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>%1 of %2 entries</source>
        <translation>%1 von %2 Einträgen</translation>
    </message>
    <message>
        <source>Saving %1</source>
        <translation>%1 wird gespeichert</translation>
    </message>
    <message>
        <source>%1 files · %2</source>
        <translation>%1 Dateien · %2</translation>
    </message>
    <message>
        <source>The scan could not be saved.</source>
        <translation>Der Scan konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>The scan was saved.</source>
        <translation>Der Scan wurde gespeichert.</translation>
    </message>
    <message>
        <source>Scan taken %1</source>
        <translation>Scan vom %1</translation>
    </message>
    <message>
        <source>Scan of %1 taken %2</source>
        <translation>Scan von %1 vom %2</translation>
    </message>
    <message>
        <source>Saved scan</source>
        <translation>Gespeicherter Scan</translation>
    </message>
    <message>
        <source>Scan of %1</source>
        <translation>Scan von %1</translation>
    </message>
    <message>
        <source>A saved scan lists no files here: open the folder on its own disk.</source>
        <translation>Ein gespeicherter Scan führt hier keine Dateien auf: öffnen Sie den Ordner auf seinem eigenen Datenträger.</translation>
    </message>
    <message>
        <source>Compared with the count of %1</source>
        <translation>Verglichen mit der Zählung vom %1</translation>
    </message>
    <message>
        <source>The last count</source>
        <translation>Die letzte Zählung</translation>
    </message>
    <message>
        <source>Compare With</source>
        <translation>Vergleichen mit</translation>
    </message>
    <message>
        <source>This folder has no earlier count with this filter.</source>
        <translation>Für diesen Ordner gibt es mit diesem Filter keine frühere Zählung.</translation>
    </message>
    <message>
        <source>Compare the bars with the count of:</source>
        <translation>Die Balken vergleichen mit der Zählung vom:</translation>
    </message>
    <message>
        <source>Forget every count kept so far?</source>
        <translation>Alle bisher gespeicherten Zählungen vergessen?</translation>
    </message>
    <message>
        <source>The changes since earlier counts can no longer be shown. The history file is deleted: %1</source>
        <translation>Die Änderungen seit früheren Zählungen können dann nicht mehr gezeigt werden. Die Verlaufsdatei wird gelöscht: %1</translation>
    </message>
    <message>
        <source>The count history could not be deleted: %1</source>
        <translation>Der Zählverlauf konnte nicht gelöscht werden: %1</translation>
    </message>
    <message>
        <source>not responding: not counted</source>
        <translation>antwortet nicht: nicht gezählt</translation>
    </message>
    <message>
        <source>1 folder did not answer in time:</source>
        <translation>1 Ordner hat nicht rechtzeitig geantwortet:</translation>
    </message>
    <message>
        <source>%1 folders did not answer in time, among them:</source>
        <translation>%1 Ordner haben nicht rechtzeitig geantwortet, darunter:</translation>
    </message>
    <message>
        <source>Its file system gave no answer in time (a network or FUSE mount that has stopped answering): not counted</source>
        <translation>Sein Dateisystem hat nicht rechtzeitig geantwortet (ein Netzwerk- oder FUSE-Laufwerk, das nicht mehr antwortet): nicht gezählt</translation>
    </message>
    <message>
        <source>No earlier count to compare with</source>
        <translation>Keine frühere Zählung zum Vergleichen</translation>
    </message>
    <message>
        <source>About Dirspan</source>
        <translation>Über Dirspan</translation>
    </message>
</context>
<context>
    <name>TfrmEditFileFilters</name>
    <message>
        <source>Edit File Filters</source>
        <translation>Dateifilter bearbeiten</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TfrmError</name>
    <message>
        <source>Unexpected Error</source>
        <translation>Unerwarteter Fehler</translation>
    </message>
    <message>
        <source>Submit Bug</source>
        <translation>Fehler melden</translation>
    </message>
    <message>
        <source>You have encountered an unexpected error, it would be great if you 
would report it to Trelmark by submitting the highlighted text 
to the forum.  Just copy the highlighted text, click the &quot;Submit Bug&quot; 
button and paste into the forum. Please also mention what you were 
doing when the error happened.

Thanks!</source>
        <translation>Ein unerwarteter Fehler ist aufgetreten. Es wäre schön, wenn Sie ihn 
Trelmark melden, indem Sie den markierten Text im Forum einreichen. 
Kopieren Sie einfach den markierten Text, klicken Sie auf 
„Fehler melden“ und fügen Sie ihn im Forum ein. Bitte schreiben Sie 
auch, was Sie getan haben, als der Fehler auftrat.

Danke!</translation>
    </message>
</context>
<context>
    <name>TitleLines</name>
    <message>
        <source>Filter: %1 (size on disk)</source>
        <translation>Filter: %1 (Größe auf dem Datenträger)</translation>
    </message>
    <message>
        <source>Filter: %1 (size on disk, one file system)</source>
        <translation>Filter: %1 (Größe auf dem Datenträger, ein Dateisystem)</translation>
    </message>
    <message>
        <source>Filter: %1 (one file system)</source>
        <translation>Filter: %1 (ein Dateisystem)</translation>
    </message>
    <message>
        <source>Filter: %1</source>
        <translation>Filter: %1</translation>
    </message>
    <message>
        <source>Total Size: %1</source>
        <translation>Gesamtgröße: %1</translation>
    </message>
    <message>
        <source>Could not read 1 folder: totals are at least what is shown</source>
        <translation>1 Ordner konnte nicht gelesen werden: die Summen sind mindestens so groß wie gezeigt</translation>
    </message>
    <message>
        <source>Could not read %1 folders: totals are at least what is shown</source>
        <translation>%1 Ordner konnten nicht gelesen werden: die Summen sind mindestens so groß wie gezeigt</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n Datei</numerusform>
            <numerusform>%n Dateien</numerusform>
        </translation>
    </message>
    <message>
        <source>1 folder not responding: not counted</source>
        <translation>1 Ordner antwortet nicht: nicht gezählt</translation>
    </message>
    <message>
        <source>%1 folders not responding: not counted</source>
        <translation>%1 Ordner antworten nicht: nicht gezählt</translation>
    </message>
</context>
<context>
    <name>ValueListEditor</name>
    <message>
        <source>A filter needs a name.</source>
        <translation>Ein Filter braucht einen Namen.</translation>
    </message>
    <message>
        <source>Filter Name</source>
        <translation>Filtername</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>The filter name %1 contains &quot;=&quot;, which a name cannot hold.</source>
        <translation>Der Filtername %1 enthält „=“, das in einem Namen nicht stehen darf.</translation>
    </message>
    <message>
        <source>A filter named %1 already exists.</source>
        <translation>Einen Filter namens %1 gibt es schon.</translation>
    </message>
</context>
</TS>

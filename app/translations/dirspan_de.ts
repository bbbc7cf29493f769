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
</context>
<context>
    <name>FilterMenu</name>
    <message>
        <source>All Files</source>
        <translation>Alle Dateien</translation>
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
</context>
<context>
    <name>TShellTreeModel</name>
    <message>
        <source>Computer</source>
        <translation>Computer</translation>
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

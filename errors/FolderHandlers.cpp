/*
 * Finds the programs that can open a folder and starts the first that will. CurrentXdgPlaces turns
 * the environment into search folders; FolderHandlers reads the mimeapps.list files and desktop
 * entries there, ranks the entry IDs and keeps those that Usable accepts. ShowWithFolderHandler
 * then expands each handler's Exec line for the real folder and hands the command to the starter
 * until one succeeds. An earlier folder or list counts more than a later one. Nothing is kept
 * between calls, so each call reads the files again.
 */
#include "FolderHandlers.h"

#include "DetachedStart.h"
#include "FolderShower.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <pwd.h>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view FolderType = "inode/directory";
constexpr std::string_view OwnEntry = "org.dirspan.Dirspan.desktop";
constexpr std::string_view OwnProgram = "dirspan";

// group name -> key -> value, as the file has them (first of a key wins).
using TKeyFile = std::map<std::string, std::map<std::string, std::string>>;

std::string Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// A file that cannot be opened gives an empty result, so callers can pass every candidate path
// without testing first whether it exists.
TKeyFile ReadKeyFile(const std::string &path)
{
    TKeyFile file;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::map<std::string, std::string> *group = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            // The pointer stays good while later groups are added, because a std::map does not
            // move its elements. A second header of the same name goes on filling the same group.
            // A header without "]" sets the pointer to null, and the lines below it are skipped
            // until the next header.
            group = close == std::string::npos ? nullptr : &file[line.substr(1, close - 1)];
            continue;
        }
        const std::size_t equals = line.find('=');
        if (group == nullptr || equals == std::string::npos)
            continue;
        group->emplace(Trimmed(std::string_view(line).substr(0, equals)),
                       Trimmed(std::string_view(line).substr(equals + 1)));
    }
    return file;
}

// A missing group, a missing key and an empty value all give the same empty string. The text is
// still raw, so callers pass it through Unescaped or List where escapes matter.
std::string Value(const TKeyFile &file, const std::string &group, const std::string &key)
{
    const auto g = file.find(group);
    if (g == file.end())
        return {};
    const auto k = g->second.find(key);
    return k == g->second.end() ? std::string() : k->second;
}

// The escapes of a key file's string values.
std::string Unescaped(std::string_view raw)
{
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            text += raw[i];
            continue;
        }
        switch (raw[++i]) {
        case 's': text += ' '; break;
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case 'r': text += '\r'; break;
        case '\\': text += '\\'; break;
        // An unknown escape keeps its backslash. A \" in an Exec line therefore reaches Expand
        // whole, which needs the backslash to tell that quote from a closing one.
        default: text += '\\'; text += raw[i]; break;
        }
    }
    return text;
}

// A ";"-separated list; "\;" is a ";" inside an element.
std::vector<std::string> List(std::string_view raw)
{
    std::vector<std::string> items;
    std::string item;
    // The list is cut before the other escapes are resolved, and empty elements are dropped:
    // "a\;b;;c" gives "a;b" and "c".
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == ';') {
            item += ';';
            ++i;
        } else if (raw[i] == ';') {
            if (!item.empty())
                items.push_back(Unescaped(item));
            item.clear();
        } else {
            item += raw[i];
        }
    }
    if (!item.empty())
        items.push_back(Unescaped(item));
    return items;
}

bool Contains(const std::vector<std::string> &list, std::string_view item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

struct TExpanded {
    std::vector<std::string> Command;
    bool TakesFile = false;
    bool Readable = true;
};

// Splits an Exec line into arguments and fills in its field codes in a single pass. Inside double
// quotes a backslash takes the next character as it is and "%" is an ordinary character; outside
// them blanks end an argument. With the path "/tmp", the line fm "my view" %f gives the three
// arguments fm, my view and /tmp.
TExpanded Expand(const std::string &exec, const std::string &path, const std::string &name, const std::string &icon,
                 const std::string &entryFile)
{
    TExpanded result;
    const std::string uri = FileUri(path).toStdString();
    std::string argument;
    bool inArgument = false; // something was written into it, if only a pair of quotes
    bool literal = false;    // it holds more than the expansion of field codes
    bool quoted = false;
    // An argument made only of codes that came out empty is dropped, while a written pair of
    // quotes is kept as an empty argument. That is why literal is tracked besides the text itself.
    const auto finish = [&] {
        if (inArgument && (literal || !argument.empty()))
            result.Command.push_back(argument);
        argument.clear();
        inArgument = literal = false;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size())
                argument += exec[++i];
            else if (c == '"')
                quoted = false;
            else
                argument += c;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            finish();
        } else if (c == '"') {
            quoted = inArgument = literal = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            inArgument = true;
            switch (exec[++i]) {
            case 'f':
            case 'F':
                // The path is added as it stands and not scanned again, so blanks, quotes or "%"
                // in a folder's name cannot split the argument or act as codes.
                argument += path;
                result.TakesFile = true;
                break;
            case 'u':
            case 'U':
                argument += uri;
                result.TakesFile = true;
                break;
            case 'c': argument += name; break;
            case 'k': argument += entryFile; break;
            case '%':
                argument += '%';
                literal = true;
                break;
            // With the icon "fm", a lone %i becomes the arguments --icon and fm. Without an icon
            // the argument stays empty and finish drops it.
            case 'i':
                // Only as an argument of its own, where it stands for two.
                if (argument.empty() && !icon.empty() && (i + 1 == exec.size() || exec[i + 1] == ' ')) {
                    result.Command.push_back("--icon");
                    argument = icon;
                }
                break;
            default: break; // deprecated codes stand for nothing
            }
        } else {
            argument += c;
            inArgument = literal = true;
        }
    }
    // With a quote left open the end of the argument is unknown. The command is emptied, which
    // makes Usable turn the entry down.
    if (quoted) {
        result.Readable = false;
        result.Command.clear();
        return result;
    }
    finish();
    return result;
}

// Relative and empty parts are left out: "/a:rel::/b" gives "/a" and "/b". If no part remains, the
// fallback is used just as for an unset variable.
std::vector<std::string> Split(const char *variable, std::vector<std::string> fallback)
{
    const char *value = std::getenv(variable);
    if (value == nullptr || *value == '\0')
        return fallback;
    std::vector<std::string> parts;
    std::string text = value;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // The base directory rules take absolute paths only.
        if (!part.empty() && part[0] == '/')
            parts.push_back(part);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return parts.empty() ? fallback : parts;
}

std::string AbsoluteOr(const char *variable, const std::string &fallback)
{
    const char *value = std::getenv(variable);
    return value != nullptr && value[0] == '/' ? std::string(value) : fallback;
}

// The folders of desktop entries, the first the one that counts.
std::vector<std::string> ApplicationFolders(const TXdgPlaces &places)
{
    std::vector<std::string> folders{places.DataHome + "/applications"};
    for (const std::string &dir : places.DataDirs)
        folders.push_back(dir + "/applications");
    return folders;
}

// The mimeapps.list files, the first the one that counts.
std::vector<std::string> MimeAppsLists(const TXdgPlaces &places)
{
    std::vector<std::string> folders{places.ConfigHome};
    folders.insert(folders.end(), places.ConfigDirs.begin(), places.ConfigDirs.end());
    for (const std::string &folder : ApplicationFolders(places))
        folders.push_back(folder);
    std::vector<std::string> lists;
    // The folder weighs more than the desktop name. For the desktop "gnome", both
    // gnome-mimeapps.list and mimeapps.list of the first folder come before either file of the
    // second.
    for (const std::string &folder : folders) {
        for (const std::string &desktop : places.Desktops)
            lists.push_back(folder + "/" + desktop + "-mimeapps.list");
        lists.push_back(folder + "/mimeapps.list");
    }
    return lists;
}

struct TEntry {
    std::string File;
    TKeyFile Keys;
};

// Every desktop entry by its ID: the path below an applications folder with
// "/" turned into "-". An ID found in a folder that counts more hides the
// others of that ID.
std::map<std::string, TEntry> DesktopEntries(const TXdgPlaces &places, std::vector<std::string> &order)
{
    std::map<std::string, TEntry> entries;
    for (const std::string &folder : ApplicationFolders(places)) {
        std::error_code error;
        std::vector<std::pair<std::string, std::string>> found;
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            const fs::path &path = it->path();
            if (path.extension() != ".desktop" || !it->is_regular_file(error))
                continue;
            // The file kde/fm.desktop below the folder gets the ID "kde-fm.desktop", the form in
            // which the mimeapps.list files are matched against entries.
            std::string id = path.lexically_relative(folder).string();
            std::replace(id.begin(), id.end(), '/', '-');
            found.emplace_back(id, path.string());
        }
        // Directory iteration has no fixed order, so sorting keeps the ranking the same from run
        // to run. It also settles which file wins when two in one folder share an ID: a-b.desktop
        // sorts before a/b.desktop.
        std::sort(found.begin(), found.end());
        for (const auto &[id, file] : found) {
            // Entries are stored even when they are marked Hidden. A hidden entry in the user's
            // folder thus still takes the ID and masks the system's entry, and Usable rejects it
            // later.
            if (entries.count(id))
                continue;
            entries.emplace(id, TEntry{file, ReadKeyFile(file)});
            order.push_back(id);
        }
    }
    return entries;
}

// Recognises this program as a handler, by entry ID, by file name, or by being the same file as
// the running executable. The last test follows symbolic links, so a link under another name is
// caught too. Without it, showing a folder could just start Dirspan again.
bool StartsDirspan(const std::string &id, const std::string &program)
{
    if (id == OwnEntry)
        return true;
    if (fs::path(program).filename() == OwnProgram)
        return true;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return !error && fs::equivalent(program, self, error);
}

// The entry as a handler of folders, or nothing when it is not one to use.
std::optional<TFolderHandler> Usable(const std::string &id, const TEntry &entry)
{
    const auto key = [&](const char *name) { return Value(entry.Keys, "Desktop Entry", name); };
    if (key("Type") != "Application" || key("Hidden") == "true" || key("Terminal") == "true")
        return std::nullopt;
    // Exec goes through two layers of escapes: Unescaped resolves those of the key file here, and
    // Expand those inside quotes. Four backslashes within quotes in the file become two here and
    // one in the argument.
    TFolderHandler handler{id, entry.File, Unescaped(key("Exec")), Unescaped(key("Name")), Unescaped(key("Icon"))};
    // A trial run with "/" as the folder: it shows whether the line can be split, whether it takes
    // a file at all, and which program it names.
    const TExpanded expanded = Expand(handler.Exec, "/", handler.Name, handler.Icon, handler.File);
    if (expanded.Command.empty() || !expanded.TakesFile)
        return std::nullopt;
    // TryExec is a condition only when present; an entry without it is judged by its Exec program
    // alone.
    const std::string tryExec = Unescaped(key("TryExec"));
    if (!tryExec.empty() && FindProgram(tryExec).empty())
        return std::nullopt;
    const std::string program = FindProgram(expanded.Command[0]);
    if (program.empty() || StartsDirspan(id, program) || (!tryExec.empty() && StartsDirspan(id, tryExec)))
        return std::nullopt;
    return handler;
}

} // namespace

// HOME counts only when absolute; otherwise the user database supplies the home folder, on which
// the defaults for configuration and data rest.
TXdgPlaces CurrentXdgPlaces()
{
    std::string home;
    if (const char *variable = std::getenv("HOME"); variable != nullptr && variable[0] == '/')
        home = variable;
    else if (const passwd *user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr)
        home = user->pw_dir;
    TXdgPlaces places;
    places.ConfigHome = AbsoluteOr("XDG_CONFIG_HOME", home + "/.config");
    places.ConfigDirs = Split("XDG_CONFIG_DIRS", {"/etc/xdg"});
    places.DataHome = AbsoluteOr("XDG_DATA_HOME", home + "/.local/share");
    places.DataDirs = Split("XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"});
    if (const char *desktops = std::getenv("XDG_CURRENT_DESKTOP")) {
        std::string text = desktops;
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::size_t start = 0;
        // Taking the smaller of npos and the length makes the last name end at the end of the
        // text, and start then passes the length and stops the loop. "Ubuntu:GNOME" gives "ubuntu"
        // and "gnome".
        while (start <= text.size()) {
            const std::size_t colon = std::min(text.find(':', start), text.size());
            if (colon > start)
                places.Desktops.push_back(text.substr(start, colon - start));
            start = colon + 1;
        }
    }
    return places;
}

std::vector<std::string> ExecCommand(const std::string &exec, const std::string &path, const std::string &name,
                                     const std::string &icon, const std::string &entryFile)
{
    return Expand(exec, path, name, icon, entryFile).Command;
}

// Ranks in three rounds: the defaults of all lists, then the added associations, then entries that
// declare the folder type themselves. An ID keeps the place where it was first added, so a default
// stays ahead even if a later round names it again.
std::vector<TFolderHandler> FolderHandlers(const TXdgPlaces &places)
{
    std::vector<std::string> declaredOrder;
    const std::map<std::string, TEntry> entries = DesktopEntries(places, declaredOrder);

    // The IDs in the order of preference, each once.
    std::vector<std::string> ids;
    const auto add = [&](const std::string &id) {
        if (!Contains(ids, id))
            ids.push_back(id);
    };
    std::vector<TKeyFile> lists;
    for (const std::string &path : MimeAppsLists(places))
        lists.push_back(ReadKeyFile(path));
    const std::string type(FolderType);
    for (const TKeyFile &list : lists)
        for (const std::string &id : List(Value(list, "Default Applications", type)))
            add(id);
    // A list's removals hold for itself and for the lists that count less.
    std::set<std::string> removed;
    // Each list's removals are recorded before its additions are read. If the first list removes
    // an ID that the second adds, it stays out; if the first adds it and the second removes it, it
    // stays in. Defaults were added earlier and are not affected.
    for (const TKeyFile &list : lists) {
        for (const std::string &id : List(Value(list, "Removed Associations", type)))
            removed.insert(id);
        for (const std::string &id : List(Value(list, "Added Associations", type)))
            if (!removed.count(id))
                add(id);
    }
    // By now the set holds the removals of all lists, so any of them can keep out an entry that
    // only its own MimeType speaks for.
    for (const std::string &id : declaredOrder) {
        const TEntry &entry = entries.at(id);
        if (!removed.count(id) && Contains(List(Value(entry.Keys, "Desktop Entry", "MimeType")), FolderType))
            add(id);
    }

    std::vector<TFolderHandler> handlers;
    // Lists may name IDs that have no entry on this system; those are passed over. Filtering comes
    // last and leaves the order unchanged.
    for (const std::string &id : ids) {
        const auto entry = entries.find(id);
        if (entry == entries.end())
            continue;
        if (std::optional<TFolderHandler> handler = Usable(id, entry->second))
            handlers.push_back(std::move(*handler));
    }
    return handlers;
}

// A handler whose command fails to start is not the end: the next in rank is tried, and false
// means that none could be started.
bool ShowWithFolderHandler(const std::string &folder, const TXdgPlaces &places, const CommandStarter &start)
{
    for (const TFolderHandler &handler : FolderHandlers(places)) {
        const std::vector<std::string> command =
            ExecCommand(handler.Exec, folder, handler.Name, handler.Icon, handler.File);
        if (!command.empty() && start && start(command))
            return true;
    }
    return false;
}

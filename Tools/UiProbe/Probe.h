// Probe: the interpreter of the markup probe. It reads a script, one command a line, and prints
// trees and values as text, so that a reviewer can check the behaviour of the markup classes
// without reading their code. Commands live in a table that command files fill from their static
// initialisers (ProbeCommands), so a new group of commands is one more file.
//
// Objects are named by ids: the id a "new" command gave, else an "x:Name" found in the tree.
// Each object printed gets a number "#n" the first time it is shown, stable while it lives.
#pragma once

#include "ObjectModel/Elements/Element.h"

#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FrameworkElement;
class ProbeHost;
class UIElement;

namespace N {
class WeakReference;
}

class Probe {
public:
    // The words of one command line: the command name first. Rest(i) is the text from word i
    // to the end of the line (a property value may hold blanks).
    struct Line {
        std::vector<std::string> words;
        std::string text;
        int number = 0;
        size_t Count() const { return words.size(); }
        const std::string& operator[](size_t i) const { return words[i]; }
        std::string Rest(size_t i) const;
    };

    // A command gets the probe and its line; false when it reported an error.
    using Handler = std::function<bool(Probe&, const Line&)>;
    struct Command {
        std::string name;
        std::string usage; // the arguments, as the README lists them
        Handler run;
        size_t minArgs = 0;
    };
    static void AddCommand(Command command);
    static const Command* FindCommand(const std::string& name);

    Probe(std::ostream& out, const std::string& baseFolder);
    ~Probe();

    // Runs the script to its end or to the first error; the process status (0, or 1 after an
    // error).
    int Run(std::istream& script);

    // Output. Error prints one line "error: line N: text" and returns false.
    std::ostream& Out() { return m_out; }
    bool Error(const std::string& text);
    // A whole number of a script word within the given bounds; false after an error line.
    bool Integer(const std::string& word, int& value, long lowest = -1000000, long highest = 1000000);

    // Ids and objects.
    void SetId(const std::string& id, N::Element* element);
    // Drops the probe's references to the object an id named (its id, and the object itself
    // when it was kept as a top); false when the id names nothing the probe holds.
    bool Forget(const std::string& id);
    // The element an id names (a "new" id, else an "x:Name" in the tree or in loaded objects),
    // or null after printing an error.
    N::Element* Find(const std::string& id);
    // The same without the error line.
    N::Element* Lookup(const std::string& id) const;
    // Keeps an object made or loaded by the script, so that ids can be found in it.
    void KeepTop(N::Element* element);
    // The stable number of an object, given on first use.
    int NumberOf(N::Element* element);
    // The living object printed as "#n", or null.
    N::Element* FindNumbered(int number) const;

    // The root the layout, render, print and input commands work on.
    void SetRoot(FrameworkElement* root);
    FrameworkElement* GetRoot() const;
    ProbeHost& GetHost();

    // The properties print shows after the fixed fields.
    std::vector<std::string>& GetShownProperties() { return m_shown; }

    // A path of the script resolved against the script's folder.
    std::string ResolvePath(const std::string& path) const;

    // The text form of a value for printing: numbers with up to 10 significant digits, "null"
    // for none, an element or collection as its number and type ("#5:Style", a collection with
    // its count "#6:Collection[2]"), a type object as "{x:Type Name}", other values as text.
    std::string FormatValue(const N::Property* value);
    static std::string FormatNumber(double value);

    // The children print descends into: a control's template root, a panel's "Children", else
    // the single visual child.
    static std::vector<N::Element*> VisualChildren(N::Element* element);

private:
    std::ostream& m_out;
    std::string m_baseFolder;
    int m_lineNumber = 0;
    std::map<std::string, N::Ref<N::Element>> m_ids;
    std::vector<N::Ref<N::Element>> m_tops;
    struct Numbered {
        N::Ref<N::WeakReference> reference;
        int number;
    };
    std::map<const N::Element*, Numbered> m_numbers;
    int m_nextNumber = 1;
    std::vector<std::string> m_shown;
    std::unique_ptr<ProbeHost> m_host;
};

// Puts the host frame on screen at (0, 0) with that client size, raised and with the keyboard
// focus, and runs it until it is idle (ScreenCommands.cpp).
bool ProbeShowOnScreen(Probe& probe, int width, int height);

// Registers a group of commands from a static initialiser.
struct ProbeCommands {
    ProbeCommands(std::initializer_list<Probe::Command> commands)
    {
        for (const Probe::Command& command : commands)
            Probe::AddCommand(command);
    }
};

// The layout document of about 20,000 elements that the markup reader benchmarks read: nested
// grids, styles with setters, bindings, static and theme resources, simple values as elements.
#pragma once

#include <string>

namespace BenchLayout {

constexpr int kGroups = 334; // of ten rows, six elements each

struct Document {
    std::string bytes;
    size_t elements = 0;
};

// The document, made once: its element count is known from the way it is written.
inline const Document& LayoutDocument()
{
    static const Document document = [] {
        Document d;
        std::string& s = d.bytes;
        s += "<Grid x:Name=\"root\">\n"
             "  <Grid.Resources>\n"
             "    <SolidColorBrush x:Key=\"accent\" Color=\"#FF112233\"/>\n"
             "    <x:Double x:Key=\"gap\" Value=\"4\"/>\n"
             "    <Style TargetType=\"Border\">\n"
             "      <Setter Property=\"Margin\" Value=\"2\"/>\n"
             "      <Setter Property=\"Opacity\" Value=\"0.9\"/>\n"
             "    </Style>\n"
             "    <Style x:Key=\"title\" TargetType=\"TextBlock\">\n"
             "      <Setter Property=\"FontSize\" Value=\"14\"/>\n"
             "      <Setter Property=\"TextWrapping\" Value=\"Wrap\"/>\n"
             "    </Style>\n"
             "  </Grid.Resources>\n";
        d.elements = 8;
        for (int group = 0; group < kGroups; ++group) {
            s += "  <Grid Tag=\"group " + std::to_string(group) + "\">\n";
            ++d.elements;
            for (int row = 0; row < 10; ++row) {
                s += "    <Grid Grid.Row=\"" + std::to_string(row) + "\">\n"
                     "      <Grid.Resources><x:Double x:Key=\"local\" Value=\"" + std::to_string(row * 3) + "\"/></Grid.Resources>\n"
                     "      <Border Background=\"{StaticResource accent}\" Width=\"{StaticResource gap}\">\n"
                     "        <TextBlock Style=\"{StaticResource title}\" Text=\"{Binding Label, Mode=OneWay}\"\n"
                     "            Foreground=\"{ThemeResource SystemControlForegroundBaseHighBrush}\"/>\n"
                     "      </Border>\n"
                     "      <Border Height=\"{StaticResource local}\">\n"
                     "        <StackPanel Tag=\"{Binding Width, RelativeSource={RelativeSource FindAncestor, AncestorType=Grid}}\"/>\n"
                     "      </Border>\n"
                     "    </Grid>\n";
                d.elements += 6;
            }
            s += "  </Grid>\n";
        }
        s += "</Grid>\n";
        return d;
    }();
    return document;
}

} // namespace BenchLayout

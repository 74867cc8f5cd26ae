TarvikRow(title: "Outer", trailing: .chevron, content: TarvikRow(title: "In"))
TarvikRow(title: "B", action: { go() }) { TarvikRow(title: "Trail", trailing: .chevron) }
NavigationLink(title: "N", trailing: .chevron)
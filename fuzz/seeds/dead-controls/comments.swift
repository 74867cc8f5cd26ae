// TarvikRow(title: "A", trailing: .chevron)
/* a /* nested */ .onTapGesture {} */
TarvikRow(title: "A", trailing: .chevron, action: { /* later */ })
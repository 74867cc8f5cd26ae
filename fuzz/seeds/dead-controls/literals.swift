TarvikRow(title: "a) \" (b", trailing: .chevron)
let a = "TarvikRow(title: "Q", trailing: .chevron)
let s = "action: {}"
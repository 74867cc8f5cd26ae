TarvikRow(title: "A", trailing: .chevron, action: {  
 })
  TarvikRow(title: "A", trailing: .chevron)
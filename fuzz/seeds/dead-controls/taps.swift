func make() -> some View { Button(action: {}) }
init(run: @escaping () -> Void) { self.onTapGesture {} }
x
Text("t").onTapGesture {
}
TarvikRow(title: name, subtitle: "Sub", isDisabled: false, trailing: .chevron)
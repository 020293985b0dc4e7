class Tool:
    def run(self):
        return Helper()

def Helper():
    return 1
